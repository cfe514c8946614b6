// The standard file dialogs: the class library's filter as Qt shows it, and the test answers.
#include "platform/shell/FileDialog.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialog, FiltersBecomeQtNameFilters)
{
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
    CFileDialog::ClearTestAnswers();
    CFileDialog::SetNextFileName("/tmp/a b.rom");
    CFileDialog::SetNextFileName("");
    CFileDialog save(FALSE, "*", "*.*", OFN_OVERWRITEPROMPT, "rom file(*.rom)|*.rom|");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_STREQ(save.GetPathName(), "/tmp/a b.rom");
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_STREQ(open.GetPathName(), "");
    ASSERT_EQ(CFileDialog::AnsweredRequests().size(), 2u);
    EXPECT_FALSE(CFileDialog::AnsweredRequests()[0].open);
    EXPECT_TRUE(CFileDialog::AnsweredRequests()[1].open);
    CFileDialog::ClearTestAnswers();
}

} // namespace
