// The PNPDeviceID of a disk drive, in the shapes Windows gives them, made
// from the disk's facts alone: facts in, text out, no file read. Whatever
// bytes the facts hold, the identifier has at most kMaxPnpDeviceIdLength
// characters, all of them printable ASCII, with "\" only between its parts.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com/com_export.h"
#include "platform/provider/disk_facts.h"

namespace kelvo_com {

// Windows' bound for a device instance identifier: 200 characters with the
// terminating zero.
constexpr std::size_t kMaxPnpDeviceIdLength = 199;

// USB:        USBSTOR\DISK&VEN_<vendor>&PROD_<product>&REV_<revision>\<instance>&<LUN>
// SD, eMMC:   SD\VID_<manufacturer>&OID_<OEM>&PID_<name>&REV_<n.m>\<instance>
// any other:  SCSI\DISK&VEN_<vendor>&PROD_<product>\<instance>
// The instance is the serial number, else the world wide name, else
// "4&<hash>&0&<address>" (on USB the address is the LUN); a serial or name
// too long for the bound is cut at its end.
KELVO_COM_API std::string DiskPnpDeviceId(const DiskFacts& facts);

}  // namespace kelvo_com
