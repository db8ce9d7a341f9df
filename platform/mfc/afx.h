// The MFC-style layer as the library sees it: strings with their UTF-16
// conversions, arrays, files and the module registration.
#pragma once

#include "platform/mfc/afx_arrays.h"
#include "platform/mfc/afx_exception.h"
#include "platform/mfc/afx_file.h"
#include "platform/mfc/afx_module.h"
#include "platform/mfc/afx_string.h"
#include "platform/mfc/afx_string_wide.h"

using kelvo_mfc::CString;
