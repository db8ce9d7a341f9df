// Symbol export of the MFC-style shared library.
#pragma once

#if defined(_WIN32)
#if defined(KELVO_MFC_BUILDING)
#define KELVO_MFC_API __declspec(dllexport)
#else
#define KELVO_MFC_API __declspec(dllimport)
#endif
#else
#define KELVO_MFC_API __attribute__((visibility("default")))
#endif
