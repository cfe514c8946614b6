// The standard file dialogs: the class library's filter as Qt shows it, and the test answers.
#include "platform/shell/FileDialog.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(FileDialog, FiltersBecomeQtNameFilters)
{
    // Each filter pairs a label with its patterns, split by "|"; Qt shows them as "label
    // (patterns)" joined by ";;", with "*.*" as "*" and ";" as a space, while an empty filter
    // stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"rom file(*.rom)|*.rom|All File(*.*)|*.*|", "rom file (*.rom);;All File (*)"},
        {"Images|*.png;*.bmp||", "Images (*.png *.bmp)"},
        {"", ""},
    };
    for (auto [mfc, qt] : cases)
        EXPECT_EQ(CFileDialog::QtFilter(mfc), qt) << mfc;
}

TEST(FileDialog, TestAnswersInOrderAndEmptyIsCancel)
{
    // Clearing first keeps queued answers from other tests out of this one.
    CFileDialog::ClearTestAnswers();
    // Answers are used in queue order: this path goes to the save dialog, and the empty one makes
    // the open dialog cancel.
    CFileDialog::SetNextFileName("/tmp/a b.rom");
    CFileDialog::SetNextFileName("");
    CFileDialog save(FALSE, "*", "*.*", OFN_OVERWRITEPROMPT, "rom file(*.rom)|*.rom|");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_STREQ(save.GetPathName(), "/tmp/a b.rom");
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_STREQ(open.GetPathName(), "");
    // Each answered DoModal call is recorded with whether it was an open dialog.
    ASSERT_EQ(CFileDialog::AnsweredRequests().size(), 2u);
    EXPECT_FALSE(CFileDialog::AnsweredRequests()[0].open);
    EXPECT_TRUE(CFileDialog::AnsweredRequests()[1].open);
    CFileDialog::ClearTestAnswers();
}

// Regression: the dialogs opened in the process's current folder (wherever the program was started
// from, often / for a desktop session) rather than in the user's home.
TEST(FileDialog, BothDialogsOpenInTheUsersHomeFolder)
{
    // Home and the current folder differ, so the test can tell which one a dialog starts in.
    test::TempDir home, elsewhere;
    test::ScopedEnv env;
    env.Set("HOME", home.path().c_str());
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    for (BOOL open : {TRUE, FALSE}) {
        SCOPED_TRACE(open ? "open" : "save");
        std::string shownFolder;
        // The zero-delay timer fires inside the dialog's modal loop, notes its starting folder and
        // rejects it, so DoModal returns IDCANCEL.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shownFolder = dialog->directory().absolutePath().toStdString();
                dialog->reject();
            }
        });
        CFileDialog dialog(open, "*", "*.*", OFN_EXPLORER, "rom file(*.rom)|*.rom|");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(shownFolder, home.path());
    }
    // Restoring the current folder keeps later tests unaffected.
    std::filesystem::current_path(cwd);

    CFileDialog::ClearTestAnswers();
    // The queued-answer path must record the same home folder as a real dialog.
    CFileDialog::SetNextFileName("");
    CFileDialog answered(TRUE);
    answered.DoModal();
    EXPECT_EQ(CFileDialog::AnsweredRequests().at(0).folder, home.path());
    CFileDialog::ClearTestAnswers();
}

} // namespace
