#include "platform/desktop/Announcements.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <gtest/gtest.h>

using namespace qw;

namespace {

struct Heard {
    QAccessible::Event type;
    QString name;
    QAccessible::Role role;
    QObject* parent;
};
std::vector<Heard>* heard = nullptr;

void listen(QAccessibleEvent* event)
{
    if (!heard)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    QAccessibleInterface* parent = iface ? iface->parent() : nullptr;
    heard->push_back({ event->type(), iface ? iface->text(QAccessible::Name) : QString(),
        iface ? iface->role() : QAccessible::NoRole, parent ? parent->object() : nullptr });
}

class AnnouncementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        heard = &m_heard;
        QAccessible::installUpdateHandler(listen);
        // As when a screen reader is listening: Qt posts nothing otherwise.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        ASSERT_TRUE(QAccessible::isActive());
        Announcements::clearRecorded();
    }
    void TearDown() override
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        heard = nullptr;
    }
    std::vector<Heard> m_heard;
};

TEST_F(AnnouncementsTest, TheAlertCarriesTheTextAsItsObjectsName)
{
    const QString text = QStringLiteral("Quirewell 2.0 is available. The update bar is at the top "
                                        "of the window.");
    Announcements::announce(text);
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0].type, QAccessible::Alert);
    EXPECT_EQ(m_heard[0].name, text);
    EXPECT_EQ(m_heard[0].role, QAccessible::AlertMessage);
    EXPECT_EQ(m_heard[0].parent, QCoreApplication::instance());
    EXPECT_EQ(Announcements::recorded(), QStringList { text });
}

TEST_F(AnnouncementsTest, EachTextHasItsOwnObjectUnderTheSource)
{
    QObject source;
    Announcements::announce(QStringLiteral("first"), &source);
    Announcements::announce(QStringLiteral("second"), &source);
    ASSERT_EQ(m_heard.size(), 2u);
    EXPECT_EQ(m_heard[0].name, QStringLiteral("first"));
    EXPECT_EQ(m_heard[1].name, QStringLiteral("second"));
    // A source that assistive technologies don't know: the application stands in.
    EXPECT_EQ(m_heard[1].parent, QCoreApplication::instance());
    // The earlier object goes once the next announcement is out; the latest stays for readers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto left = source.findChildren<Announcements::Announcement*>();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->text(), QStringLiteral("second"));
    EXPECT_EQ(Announcements::recorded(), (QStringList { "first", "second" }));
}

}  // namespace
