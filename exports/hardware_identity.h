// The work the three hardware ID exports share: on an open connection, the
// processor, disk-drive and network queries in that order, each query object
// built and destroyed around its own step.
#pragma once

#include "encoding/base64_coder.h"
#include "platform/mfc/afx.h"
#include "wmi/wmi_connection.h"

enum class MacText {
    FirstAdapter,  // the address of the first qualifying adapter
    AllAdapters,   // every qualifying address, joined by ";;;"
};

// Reads the processor and disk-drive identifiers into their strings and
// encodes each in place with the coder, then reads the MAC text. A query
// that writes nothing leaves its string's text, which is then encoded as it
// stands. False when a text could not be encoded (its string is then empty,
// as the original exports hand it out).
bool QueryHardwareIdentity(CWmiConnection& connection, CBase64Coder& coder, CString& strMac,
                           CString& strProcessorID, CString& strDiskDriveID, MacText macText);

// The frame of the exports with char* outputs: connect, query into empty
// strings, disconnect, then copy the three texts into the caller's buffers.
// FALSE, with nothing written, when the connection cannot be opened, and at
// once, before COM is touched, when a buffer is null.
BOOL CopyHardwareIdentity(MacText macText, char* pszMac, char* pszProcessorID, char* pszDiskDriveID);
