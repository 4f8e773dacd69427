// A read-only table of unique keys in ascending order, kept in one sorted array that copies share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qw {

// Looks up like a const std::map (iteration in key order yields (key, value) pairs), but costs
// one array entry per key instead of one tree node, and a copy shares the array. Immutable, so
// copies may be read from several threads.
template <typename Key, typename Value> class SortedTable {
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using Entries = std::vector<value_type>;
    using const_iterator = typename Entries::const_iterator;
    using iterator = const_iterator;
    using const_reverse_iterator = typename Entries::const_reverse_iterator;
    using reverse_iterator = const_reverse_iterator;
    using size_type = std::size_t;

    SortedTable() = default;
    // `entries` must be in ascending key order with no key twice.
    explicit SortedTable(Entries entries)
        : m_entries(entries.empty() ? nullptr : std::make_shared<const Entries>(std::move(entries)))
    {
    }

    const_iterator begin() const { return all().begin(); }
    const_iterator end() const { return all().end(); }
    const_reverse_iterator rbegin() const { return all().rbegin(); }
    const_reverse_iterator rend() const { return all().rend(); }
    size_type size() const { return all().size(); }
    bool empty() const { return all().empty(); }

    const_iterator lower_bound(const Key& key) const
    {
        return std::partition_point(
            begin(), end(), [&](const value_type& e) { return e.first < key; });
    }
    const_iterator upper_bound(const Key& key) const
    {
        return std::partition_point(
            begin(), end(), [&](const value_type& e) { return !(key < e.first); });
    }
    const_iterator find(const Key& key) const
    {
        const auto it = lower_bound(key);
        return it != end() && !(key < it->first) ? it : end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }
    size_type count(const Key& key) const { return contains(key) ? 1 : 0; }
    const Value& at(const Key& key) const
    {
        const auto it = find(key);
        if (it == end())
            throw std::out_of_range("SortedTable::at");
        return it->second;
    }

private:
    const Entries& all() const
    {
        static const Entries none;
        return m_entries ? *m_entries : none;
    }

    std::shared_ptr<const Entries> m_entries;
};

}  // namespace qw
