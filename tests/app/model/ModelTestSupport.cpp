#include "ModelTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace qw;

namespace modeltest {

namespace {

// Settings live in a private folder for the whole run: QSettings takes its folder once.
class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<qwtest::TempDir>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir->path().string()));
        QStandardPaths::setTestModeEnabled(true);
        // Test mode alone would put the settings under the home folder, shared by every test
        // program that runs at the same time.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString(m_dir->path().string()));
        QCoreApplication::setOrganizationName(QStringLiteral("QuirewellTests"));
        QCoreApplication::setApplicationName(QStringLiteral("AppModelTests"));
        clearSettings();
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<qwtest::TempDir> m_dir;
};

const auto* const kSettingsEnvironment
    = ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

}  // namespace

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

std::string onePagePdf(const std::string& content, const std::string& pageKeys)
{
    return qwtest::fixupPdf("%PDF-1.4\n"
                            "1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                            "2 0 obj\n<</Type /Pages /Kids [3 0 R] /Count 1>>\nendobj\n"
                            "3 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                            "/Resources <</Font <</F1 5 0 R>>>> /Contents 4 0 R "
        + pageKeys
        + ">>\nendobj\n"
          "4 0 obj\n<</Length {{len:4}}>>\nstream\n"
        + content
        + "\nendstream\nendobj\n"
          "5 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>\nendobj\n"
          "{{xref}}trailer\n<</Size 6 /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n");
}

std::string emptyPdf()
{
    return qwtest::fixupPdf(
        "%PDF-1.4\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type /Pages "
        "/Kids [] /Count 0>>\nendobj\n{{xref}}trailer\n<</Size 3 /Root 1 0 R>>\nstartxref\n"
        "{{startxref}}\n%%EOF\n");
}

std::string damagedPdf()
{
    // The cross-reference table puts the page tree at a wrong offset: viewers repair that, the
    // copier refuses the file.
    std::string pdf = onePagePdf("BT /F1 12 Tf 72 72 Td (A101) Tj ET");
    const std::size_t second = pdf.find(" 00000 n", pdf.find("xref") + 40);
    pdf.replace(second - 10, 10, "0000000003");
    return pdf;
}

}  // namespace modeltest
