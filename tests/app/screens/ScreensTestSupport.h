// Helpers of the screen tests: the real plan sets and a wait for the model's jobs.
#pragma once

#include "app/model/AppModel.h"

#include <QDir>
#include <QSignalSpy>
#include <QString>
#include <QTest>

namespace qw::test {

inline QString planSet(const QString& name)
{
    const QByteArray dir = qgetenv("QW_PLANSETS_DIR");
    return QDir(dir.isEmpty() ? QStringLiteral("../shared/plansets") : QString::fromLocal8Bit(dir))
        .filePath(name);
}

// Waits until the model shows `phase`; false after timeoutMs.
inline bool waitForPhase(AppModel& model, AppModel::Phase phase, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return model.phase() == phase; }, timeoutMs);
}

}  // namespace qw::test
