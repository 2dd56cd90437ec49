// The file dialog: a window-modal dialog on the parent's window, driven here from inside exec().
#include "FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One row of the table: the filter and suffix passed in, the type list expected back, and the
// expected value of the out parameter that says whether other types are allowed.
struct TypesCase {
    const char* filter;
    const char* suffix;
    QStringList types;
    bool othersAllowed;
};

TEST(FileDialog, FilterAndSuffixBecomeTheAllowedTypes)
{
    const TypesCase cases[] = {
        {"*.xml", "", {"xml"}, false},
        {"*.xml,*.txt", "", {"xml", "txt"}, false},
        {"*.xml *.txt", "", {"xml txt"}, false}, // blanks do not separate
        {"*.xml", "txt", {"xml"}, false},        // the filter wins over the suffix
        {"", "xml", {"xml"}, true},
        {"", "", {}, false},
    };
    for (const TypesCase& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails in every row.
        bool others = !c.othersAllowed;
        EXPECT_EQ(FileDialog::allowedFileTypes(c.filter, c.suffix, &others), c.types) << c.filter << "|" << c.suffix;
        EXPECT_EQ(others, c.othersAllowed) << c.filter << "|" << c.suffix;
    }
}

// Provides a temporary directory with three files and a visible window, and runs a blocking file
// dialog while a timer acts on it from inside. The window must be visible because exec() returns 0
// at once for a hidden parent.
class FileDialogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.xml", "b.xml", "c.txt"}) {
            // The file object ends with each pass of the loop, which closes the file and writes
            // its content out before a dialog lists the directory.
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        window = std::make_unique<QWidget>();
        // Dialogs are given this child, while run() expects the Qt dialog's parent to be the
        // window, which checks that the top-level window is looked up.
        child = new QWidget(window.get());
        window->resize(300, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Runs `step` once the dialog is up, from inside exec().
    int run(FileDialog& fd, std::function<void(QFileDialog*)> step)
    {
        bool stepped = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* d = fd.runningDialog();
            if (!stepped && d && d->isVisible()) {
                // Set before the step is called, so a step that processes events cannot be entered
                // again by the next tick. Later ticks also stop touching the window, which a step
                // may have destroyed.
                stepped = true;
                EXPECT_TRUE(FileDialog::running().contains(&fd));
                EXPECT_EQ(d->windowModality(), Qt::WindowModal);
                EXPECT_EQ(d->parentWidget(), window.get());
                step(d);
            }
        });
        poll.start(5);
        QTimer deadline;
        deadline.setSingleShot(true);
        // Closes the dialog after five seconds, so one that never shows or never ends makes exec()
        // return instead of hanging the test program.
        QObject::connect(&deadline, &QTimer::timeout, [&] { fd.close(); });
        deadline.start(5000);
        const int result = fd.exec();
        EXPECT_TRUE(stepped) << "the dialog never showed";
        EXPECT_FALSE(FileDialog::running().contains(&fd));
        return result;
    }
    // Finds the name field by the object name Qt gives it in its own, non-native dialog. A failed
    // ASSERT here leaves only this helper; the calling step carries on.
    static void type(QFileDialog* d, const QString& text)
    {
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt parenting, so the pointer dangles once the window is reset.
    QWidget* child = nullptr;
};

TEST_F(FileDialogRun, OpenSeveralFilesReturnsThemInOrder)
{
    FileDialog fd(child, "Import", dir.path());
    fd.setFileMode(QFileDialog::ExistingFiles);
    fd.setNameFilter("*.xml");
    const int r = run(fd, [&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->nameFilters(), QStringList{"*.xml"});
        EXPECT_EQ(d->labelText(QFileDialog::Accept), "Import");
        // Several names are typed in quotes, separated by a blank. b comes before a, so the result
        // shows the typed order and not the alphabetical one.
        type(d, "\"b.xml\" \"a.xml\"");
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
        // QFileDialog's version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(fd.selectedFiles(), (QStringList{dir.filePath("b.xml"), dir.filePath("a.xml")}));
    // Compared as QDir objects, so a different spelling of the same path does not matter.
    EXPECT_EQ(QDir(fd.selectedDirectory()), QDir(dir.path()));
}

TEST_F(FileDialogRun, SaveWithADefaultSuffixAddsItAndAllowsOtherTypes)
{
    // A name without a suffix gets the default one, so profile becomes profile.xml, while
    // notes.txt keeps its own. Neither file exists in the directory, so Qt's question about
    // overwriting does not come up.
    for (const auto& [typed, want] : {std::pair<QString, QString>{"profile", "profile.xml"}, {"notes.txt", "notes.txt"}}) {
        FileDialog fd(child, "Save", dir.path());
        fd.setAcceptMode(QFileDialog::AcceptSave);
        fd.setDefaultSuffix("xml");
        fd.selectFile("Untitled.xml");
        const int r = run(fd, [&](QFileDialog* d) {
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(d->nameFilters().size(), 2);
            type(d, typed);
            static_cast<QDialog*>(d)->accept();
        });
        EXPECT_EQ(r, 1) << typed.toStdString();
        EXPECT_EQ(fd.selectedFiles(), QStringList{dir.filePath(want)});
    }
}

TEST_F(FileDialogRun, CancelAndCloseReturnZeroWithEmptySelections)
{
    FileDialog first(child, "Open", dir.path());
    // A successful run comes first so that there is a selection for the closed run to clear.
    ASSERT_EQ(run(first, [&](QFileDialog* d) {
                  type(d, "c.txt");
                  static_cast<QDialog*>(d)->accept();
              }),
              1);
    ASSERT_FALSE(first.selectedFiles().isEmpty());
    // The same object again, closed from a handler that runs during exec().
    EXPECT_EQ(run(first, [&](QFileDialog*) { FileDialog::closeAllRunning(); }), 0);
    EXPECT_TRUE(first.selectedFiles().isEmpty());
    EXPECT_TRUE(first.selectedDirectory().isEmpty());

    FileDialog cancelled(child, "Open", dir.path());
    EXPECT_EQ(run(cancelled, [&](QFileDialog* d) { d->reject(); }), 0);

    FileDialog idle(child, "Open", dir.path());
    // The run that follows must still show its dialog, as run() checks, so an early close() is not
    // remembered for later.
    idle.close(); // no run in progress: nothing happens
    EXPECT_EQ(run(idle, [&](QFileDialog* d) { d->reject(); }), 0);
}

TEST_F(FileDialogRun, ParentWindowDestroyedDuringTheRunEndsIt)
{
    FileDialog fd(child, "Open", dir.path());
    // Destroying the window takes its child and the Qt dialog parented to it along while exec() is
    // still running. The FileDialog is a local object and survives; it must return 0 and report no
    // parent.
    EXPECT_EQ(run(fd, [&](QFileDialog*) { window.reset(); }), 0);
    EXPECT_EQ(fd.parentWidget(), nullptr);
}

TEST(FileDialog, NoParentOrHiddenParentReturnsZeroAtOnce)
{
    FileDialog orphan(nullptr, "Open", QDir::tempPath());
    EXPECT_EQ(orphan.exec(), 0);
    QWidget hidden;
    FileDialog fd(&hidden, "Open", QDir::tempPath());
    EXPECT_EQ(fd.exec(), 0);
    EXPECT_EQ(fd.runningDialog(), nullptr);
    // Unlike a run that was shown and then cancelled, which empties the selections, one that never
    // starts leaves the directory from the constructor in place.
    EXPECT_EQ(fd.selectedDirectory(), QDir::tempPath()) << "a failed run keeps the previous values";
}

} // namespace
