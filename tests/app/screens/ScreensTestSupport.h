// Helpers of the screen tests: the real plan sets and a wait for the model's jobs.
#pragma once

#include "app/model/AppModel.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QString>
#include <QTest>

namespace qw::test {

inline QString planSet(const QString& name)
{
    return QString::fromStdString(qwtest::planset(name.toStdString()).string());
}

// Waits until the model shows `phase`; false after timeoutMs.
inline bool waitForPhase(AppModel& model, AppModel::Phase phase, int timeoutMs = 180000)
{
    return QTest::qWaitFor([&] { return model.phase() == phase; }, timeoutMs);
}

}  // namespace qw::test
