// CFileDialog: the standard open and save dialogs on QFileDialog, opening in the user's home folder
// (never in whatever folder the process runs in). Tests answer them without
// showing anything: SetNextFileName queues the names the next dialogs return (an empty name is
// Cancel), and every answered dialog is recorded.
#pragma once

#include "platform/wnd/String.h"
#include "platform/wnd/Wnd.h"

#include <string>
#include <vector>

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

class CFileDialog
{
public:
    // `filter` in the class library's form: "text|patterns|text|patterns|...|", patterns separated
    // by ';'. A default extension or initial name holding a wildcard is left out.
    explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                         const char* lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

    // IDOK with a chosen file, IDCANCEL otherwise.
    INT_PTR DoModal();
    CString GetPathName() const { return m_strPathName; }

    // What a test sees of a dialog it answered.
    struct Request
    {
        bool open;
        std::string filter; // as Qt shows it, entries separated by ";;"
        DWORD flags;
        std::string folder; // the folder it opens in
    };
    static void SetNextFileName(const std::string& path);
    static const std::vector<Request>& AnsweredRequests();
    static void ClearTestAnswers();

    // The class library's filter as Qt's name filter ("rom file (*.rom);;All File (*)").
    static std::string QtFilter(const char* filter);

    // The folder every dialog opens in: the user's home.
    static std::string StartFolder();

private:
    bool m_bOpen;
    std::string m_strDefExt;
    std::string m_strFileName;
    DWORD m_dwFlags;
    std::string m_strFilter;
    CString m_strPathName;
};
