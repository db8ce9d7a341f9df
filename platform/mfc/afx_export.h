// Symbol export of the MFC-style shared library. Public, with CString.
#ifndef KELVO_MFC_AFX_EXPORT_H
#define KELVO_MFC_AFX_EXPORT_H

#if defined(_WIN32)
#if defined(KELVO_MFC_BUILDING)
#define KELVO_MFC_API __declspec(dllexport)
#else
#define KELVO_MFC_API __declspec(dllimport)
#endif
#else
#define KELVO_MFC_API __attribute__((visibility("default")))
#endif

#endif  // KELVO_MFC_AFX_EXPORT_H
