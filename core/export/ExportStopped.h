// The error of an export that stopped after its working folder was made.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

namespace qw {

class ExportStopped : public std::exception {
public:
    ExportStopped(std::exception_ptr reason, std::int64_t saved, std::int64_t total,
        std::optional<std::filesystem::path> folder)
        : m_reason(std::move(reason))
        , m_saved(saved)
        , m_total(total)
        , m_folder(std::move(folder))
    {
    }

    // What stopped the export: the copier's cancellation (qw::CopyCancelled), a file-system error
    // (std::filesystem::filesystem_error), an error of the copier (qw::ExactCopyError and others),
    // or the printable index that couldn't be drawn (qw::canvas::CanvasError).
    const std::exception_ptr& reason() const { return m_reason; }
    // Sheet files written and verified before the stop.
    std::int64_t saved() const { return m_saved; }
    // Files in the plan.
    std::int64_t total() const { return m_total; }
    // The working folder, kept under its unfinished name, when saved() is above 0.
    const std::optional<std::filesystem::path>& folder() const { return m_folder; }

    // True when the user stopped the export, false for any failure.
    bool wasCancelled() const;

    const char* what() const noexcept override { return "the export stopped"; }

private:
    std::exception_ptr m_reason;
    std::int64_t m_saved;
    std::int64_t m_total;
    std::optional<std::filesystem::path> m_folder;
};

}  // namespace qw
