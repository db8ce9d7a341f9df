// The one header through which the library reaches COM, OLE Automation, WMI
// and the code-page conversions. On Windows these are the system's own;
// elsewhere our stand-in.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
#else
#include "platform/com/com_types.h"
#include "platform/com/code_pages.h"
#include "platform/com/com_apartment.h"
#include "platform/com/ole_automation.h"
#include "platform/com/wbem_interfaces.h"
#endif
