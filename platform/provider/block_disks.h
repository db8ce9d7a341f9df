// The whole disks of the machine (sys/block), in disk order: what Windows
// would list as disk drives, without the block devices that are no disks of
// their own.
#pragma once

#include <string>
#include <vector>

#include "platform/provider/machine_root.h"

namespace kelvo_com {

// The names of the whole disks ("nvme0n1", "sda", "vda"), in disk order.
// Left out: loop, ram, zram, device-mapper, md, nbd, optical (sr, and SCSI
// CD/DVD, WORM and magneto-optical types), floppy (fd), partitions, hidden
// devices (the per-path nodes of multipath NVMe) and the boot and RPMB areas
// of eMMC.
std::vector<std::string> ReadWholeDisks(const MachineRoot& root);

// Disk order: by driver name first ("nvme" < "sd" < "vd"), then as the
// kernel counts within a driver: drive letters in their own count (sda <
// sdb < sdz < sdaa) and numbers by value (nvme2n1 < nvme10n1).
bool DiskOrderLess(const std::string& a, const std::string& b);

}  // namespace kelvo_com
