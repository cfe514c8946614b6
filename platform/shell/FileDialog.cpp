// The standard file dialogs.
#include "platform/shell/FileDialog.h"

#include "platform/wnd/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <deque>

namespace {

// Answers for dialogs under test: names the next DoModal calls return, oldest first, and a record
// of each dialog answered from that queue.
struct TestAnswers
{
    std::deque<std::string> next;
    std::vector<CFileDialog::Request> answered;
};

TestAnswers& Answers()
{
    // One shared set for the whole process, made on first use.
    static TestAnswers answers;
    return answers;
}

// A default extension or file name with '*' or '?' is a pattern, not a name, so DoModal does not
// hand it to Qt.
bool HasWildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd*)
    : m_bOpen(bOpenFileDialog != FALSE), m_strDefExt(lpszDefExt ? lpszDefExt : ""),
      m_strFileName(lpszFileName ? lpszFileName : ""), m_dwFlags(dwFlags), m_strFilter(QtFilter(lpszFilter))
{
}

// Example: "rom file(*.rom)|*.rom|All File(*.*)|*.*|" splits into four parts and becomes "rom file
// (*.rom);;All File (*)". A null filter gives "".
std::string CFileDialog::QtFilter(const char* filter)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = filter ? filter : ""; *p; ++p) {
        if (*p == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    // A trailing '|' adds no empty part, but an empty part between two '|' is kept.
    if (!part.empty())
        parts.push_back(part);
    std::string out;
    // Parts are read as text and pattern pairs; a last text with no patterns after it is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string text = parts[i];
        // "rom file(*.rom)": Qt reads the patterns from the last parentheses, so ours replace these.
        const size_t open = text.rfind('(');
        if (open != std::string::npos && !text.empty() && text.back() == ')')
            text.erase(open);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        std::string patterns;
        std::string pattern;
        auto flush = [&]() {
            if (pattern == "*.*")
                pattern = "*"; // every file, with or without a dot
            if (!pattern.empty())
                patterns += (patterns.empty() ? "" : " ") + pattern;
            pattern.clear();
        };
        // Spaces inside the pattern list are dropped, so "*.a; *.b" gives "*.a *.b".
        for (char c : parts[i + 1]) {
            if (c == ';')
                flush();
            else if (c != ' ')
                pattern += c;
        }
        flush();
        out += (out.empty() ? "" : ";;") + text + " (" + patterns + ")";
    }
    return out;
}

INT_PTR CFileDialog::DoModal()
{
    // Cleared first, so a cancelled dialog leaves GetPathName empty.
    m_strPathName.Empty();
    TestAnswers& answers = Answers();
    // A queued answer is used before any real dialog, even without a QApplication. The request is
    // recorded before the name is checked, so a queued cancel is recorded too.
    if (!answers.next.empty()) {
        const std::string name = answers.next.front();
        answers.next.pop_front();
        answers.answered.push_back({m_bOpen, m_strFilter, m_dwFlags, StartFolder()});
        if (name.empty())
            return IDCANCEL;
        m_strPathName = name.c_str();
        return IDOK;
    }
    // Without an application object no dialog can be shown, so this counts as Cancel.
    if (!QApplication::instance())
        return IDCANCEL;

    QFileDialog dialog(nullptr, QString(), QString::fromStdString(StartFolder()));
    dialog.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!m_strFilter.empty())
        dialog.setNameFilter(QString::fromStdString(m_strFilter));
    if (!m_strDefExt.empty() && !HasWildcard(m_strDefExt))
        dialog.setDefaultSuffix(QString::fromStdString(m_strDefExt));
    if (!m_strFileName.empty() && !HasWildcard(m_strFileName))
        dialog.selectFile(QString::fromStdString(m_strFileName));
    // Qt asks before overwriting only when the caller passed OFN_OVERWRITEPROMPT.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_dwFlags & OFN_OVERWRITEPROMPT));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = dialog.selectedFiles().front().toStdString().c_str();
    return IDOK;
}

std::string CFileDialog::StartFolder()
{
    return QDir::homePath().toStdString();
}

void CFileDialog::SetNextFileName(const std::string& path)
{
    Answers().next.push_back(path);
}

const std::vector<CFileDialog::Request>& CFileDialog::AnsweredRequests()
{
    return Answers().answered;
}

void CFileDialog::ClearTestAnswers()
{
    // Empties the queue and the record together.
    Answers() = TestAnswers{};
}
