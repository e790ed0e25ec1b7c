// `cmake --install` into a temporary prefix: the program with its library, and the desktop entry, icon
// and AppStream metadata that let a desktop list and start it.
#include "host_run.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// The application id from the build. The desktop entry, icon and metainfo files are named after
// it, and the Icon key and the metainfo id must equal it.
const QString appId = QStringLiteral(NOONSTRIDE_APP_ID);

// Paths under the install prefix where the checked files land. Each path joins the prefix, a fixed
// directory and the application id.
struct Installed
{
    QString prefix;
    QString desktopFile() const { return prefix + "/share/applications/" + appId + ".desktop"; }
    QString iconFile() const { return prefix + "/share/icons/hicolor/scalable/apps/" + appId + ".svg"; }
    QString metainfoFile() const { return prefix + "/share/metainfo/" + appId + ".metainfo.xml"; }
    QString program() const { return prefix + "/bin/noonstride"; }
};

class DesktopInstall : public ::testing::Test
{
protected:
    // Runs the install once for the whole suite, so every test reads the same tree. A failure is
    // only recorded here; each test's SetUp reports it.
    static void SetUpTestSuite()
    {
        // Allocated on the heap so the directory lives across every test until TearDownTestSuite
        // deletes it.
        s_root = new TempDir;
        QProcess install;
        install.start(QStringLiteral(NOONSTRIDE_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(NOONSTRIDE_BUILD_DIR),
                       QStringLiteral("--prefix"), s_root->filePath(QStringLiteral("prefix"))});
        // Counts as installed only if the process finished within the limit, exited normally and
        // returned zero. A timeout or a crash gives false.
        s_installFinished = install.waitForFinished(hostRunLimitMs) &&
                            install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        // Both streams are kept together to show with any failing assertion.
        s_installOutput = QString::fromUtf8(install.readAllStandardOutput() + install.readAllStandardError());
    }
    static void TearDownTestSuite()
    {
        delete s_root;
        s_root = nullptr;
    }
    // Fails each test at its start when the install did not succeed, so no test reads a
    // half-installed tree.
    void SetUp() override { ASSERT_TRUE(s_installFinished) << s_installOutput.toStdString(); }

    // Rebuilt from s_root at each call, so it is valid only between SetUpTestSuite and
    // TearDownTestSuite.
    static Installed installed() { return {s_root->filePath(QStringLiteral("prefix"))}; }

    // Shared by every test in the suite; being inline, these statics need no definition outside
    // the class.
    static inline TempDir *s_root = nullptr;
    static inline bool s_installFinished = false;
    static inline QString s_installOutput;
};

TEST_F(DesktopInstall, PutsTheDesktopEntryIconAndMetadataWhereDesktopsLook)
{
    for (const QString &file :
         {installed().desktopFile(), installed().iconFile(), installed().metainfoFile()})
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString() << " is missing\n"
                                              << s_installOutput.toStdString();
}

TEST_F(DesktopInstall, DesktopEntryStartsTheProgramUnderItsNameAndIcon)
{
    // The desktop entry is read as an INI file, with its keys under the Desktop Entry group.
    QSettings entry(installed().desktopFile(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value("Type").toString(), "Application");
    EXPECT_EQ(entry.value("Name").toString(), "Noonstride");
    EXPECT_EQ(entry.value("Exec").toString(), "noonstride");
    // The icon is looked up by this name in the icon theme; the file installed under it must exist.
    EXPECT_EQ(entry.value("Icon").toString(), appId);
    // QSettings reads "a;b;" as a list.
    const QStringList categories =
        entry.value("Categories").toStringList().join(u';').split(u';', Qt::SkipEmptyParts);
    // Joining with ';' and splitting again gives one flat list whether QSettings returned a list
    // or a single string. SkipEmptyParts drops the empty item that a trailing ';' would leave.
    EXPECT_TRUE(categories.contains("Utility")) << categories.join(u';').toStdString();
}

TEST_F(DesktopInstall, IconIsAScalableImage)
{
    QImageReader reader(installed().iconFile());
    EXPECT_EQ(reader.format(), "svg") << reader.errorString().toStdString();
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();
    // The image rendered from the SVG must be square.
    EXPECT_EQ(icon.width(), icon.height());
}

TEST_F(DesktopInstall, MetadataNamesTheComponentItsDesktopEntryAndThisVersion)
{
    QFile file(installed().metainfoFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString id, launchable, name, newestRelease;
    // Walks the start elements in document order. Only the first name and the first release are
    // kept, and the first release is taken as the newest.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"id")
            id = xml.readElementText();
        else if (xml.name() == u"launchable")
            launchable = xml.readElementText();
        else if (xml.name() == u"name" && name.isEmpty())
            name = xml.readElementText();
        else if (xml.name() == u"release" && newestRelease.isEmpty())
            newestRelease = xml.attributes().value(QLatin1String("version")).toString();
    }
    // An XML error also ends the loop through atEnd, so this check tells a malformed file apart
    // from missing elements.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, appId);
    EXPECT_EQ(launchable, appId + ".desktop");
    EXPECT_EQ(name, "Noonstride");
    // Software centres show the newest release as the installed version.
    EXPECT_EQ(newestRelease, QStringLiteral(NOONSTRIDE_VERSION)) << "add a <release> for this version";
}

// appstreamcli checks the installed tree as software centres read it: metadata, desktop entry and icon
// together.
TEST_F(DesktopInstall, AppStreamValidatesTheInstalledTree)
{
    // Empty when the build found no appstreamcli; the test then skips instead of failing.
    const QString appstreamcli = QStringLiteral(NOONSTRIDE_APPSTREAMCLI);
    if (appstreamcli.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed (Debian package appstream)";
    QProcess validate;
    validate.start(appstreamcli,
                   {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), installed().prefix});
    // validate-tree checks the whole prefix at once, and --no-net keeps the check from using the
    // network.
    ASSERT_TRUE(validate.waitForFinished(hostRunLimitMs));
    EXPECT_EQ(validate.exitCode(), 0)
        << QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError())
               .toStdString();
}

TEST_F(DesktopInstall, InstalledProgramFindsItsLibraryAndStarts)
{
    TempDir root;
    // The environment is built around a new temporary directory of its own for this run.
    QProcessEnvironment environment = freshUserEnvironment(root.path());
    // Only what the installed tree supplies; not the build tree's library.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    // Runs the program from the installed bin directory, not from the build tree.
    const HostRun run = runHost(installed().program(), environment);
    ASSERT_TRUE(run.finished) << run.describe().toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.describe().toStdString();
    // A zero exit alone is not enough: the program must also report that it showed its first
    // frame.
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("first frame shown")))
        << run.describe().toStdString();
}

} // namespace
} // namespace noonstride::test
