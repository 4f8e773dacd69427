// A desktop with nothing to open a folder or a link with, for the length of a test.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace qwtest {

// No program on PATH, no browser named and no session bus: nothing can open a folder or a link.
class NoDesktopPrograms {
public:
    NoDesktopPrograms()
    {
        for (const char* name : { "PATH", "BROWSER", "DEFAULT_BROWSER", "DBUS_SESSION_BUS_ADDRESS" })
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("PATH", m_empty.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~NoDesktopPrograms()
    {
        for (const auto& [name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

private:
    QTemporaryDir m_empty;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

}  // namespace qwtest
