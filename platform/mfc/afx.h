// The MFC-style layer: strings, arrays, files and the module registration.
#pragma once

#include "platform/mfc/afx_arrays.h"
#include "platform/mfc/afx_exception.h"
#include "platform/mfc/afx_file.h"
#include "platform/mfc/afx_module.h"
#include "platform/mfc/afx_string.h"
