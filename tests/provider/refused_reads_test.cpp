// Reads the machine refuses: each row makes one system call of the provider
// fail at one read point (through the test build's seam) with one errno,
// and checks the rule of file_access.h. A failure (no descriptor, no kernel
// memory, a refused call, a link loop, an I/O error, a device going away, a
// call interrupted again and again) fails the query
// that needed the fact, or the Get of a property read only when it is first
// read; the sized exports then give KELVO_E_QUERY_FAILED and write nothing,
// and the originals keep their way with a refused query (their text for it
// stays empty). Absence (no such file, an attribute with no value) stays
// absence, and the identity is what the tree says.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exports/kelvo.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_provider.h"
#include "platform/provider/system_call_seam.h"
#include "tests/provider/machine_tree.h"
#include "tests/provider/sysfs_devices.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {
namespace {

using kelvo_com::SystemCall;

constexpr char kMac[] = "52:54:00:12:34:56";
constexpr char kSerial[] = "VIRTIO-SERIAL-1";

// A virtio disk with a serial.
const DiskSpec kVirtioDisk = {
    "vda", "pci0000:00/0000:00:04.0/virtio2", {}, {{"serial", std::string(kSerial) + "\n"}}, ""};

// One interface on a bus, the disk (with files elsewhere that belong to
// it), one processor.
void BuildMachine(MachineTree& tree, const DiskSpec& disk, const Files& diskFiles) {
    AddInterface(tree, {"eth0", "2", "1", kMac, "0x1003", true, "0"});
    AddDisk(tree, disk);
    for (const auto& file : diskFiles) tree.File(file.first, file.second);
    tree.File("sys/devices/system/cpu/present", "0\n");
    tree.File("sys/devices/system/cpu/cpu0/topology/package_cpus_list", "0\n");
    tree.File("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    tree.File("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: A processor\n\n");
}

std::optional<CpuidRegisters> FixedCpuid(uint32_t leaf) {
    if (leaf != kCpuidLeafVersion) return std::nullopt;
    CpuidRegisters registers;
    registers.eax = 0x000906E9;
    registers.edx = 0xBFEBFBFF;
    return registers;
}

// Which texts of the library need the class whose read fails.
enum class Needed { Mac, ProcessorOrDisk, None };

struct ReadPoint {
    std::string what;
    SystemCall call;
    const char* path;  // a path suffix, as the seam takes it
    std::string className;
    // The property whose first read fails; empty when the query itself does.
    std::string property;
    Needed needed;
};

const ReadPoint kReadPoints[] = {
    // The interfaces, read whole by the first network query.
    {"the interface list", SystemCall::List, "sys/class/net", "Win32_NetworkAdapter", "", Needed::Mac},
    {"the interfaces folder", SystemCall::Open, "sys/class/net", "Win32_NetworkAdapter", "", Needed::Mac},
    {"an interface's folder", SystemCall::Open, "sys/class/net/eth0", "Win32_NetworkAdapterConfiguration", "",
     Needed::Mac},
    {"an interface's ifindex", SystemCall::Open, "eth0/ifindex", "Win32_NetworkAdapter", "", Needed::Mac},
    {"an interface's type", SystemCall::Open, "eth0/type", "Win32_NetworkAdapter", "", Needed::Mac},
    {"an interface's flags", SystemCall::Open, "eth0/flags", "Win32_NetworkAdapterConfiguration", "",
     Needed::Mac},
    {"an interface's addr_assign_type", SystemCall::Open, "eth0/addr_assign_type", "Win32_NetworkAdapter", "",
     Needed::Mac},
    {"an interface's address", SystemCall::Open, "eth0/address", "Win32_NetworkAdapter", "", Needed::Mac},
    {"whether an interface has a master", SystemCall::Stat, "eth0/master", "Win32_NetworkAdapter", "",
     Needed::Mac},
    {"whether an interface is on a bus", SystemCall::Stat, "eth0/device", "Win32_NetworkAdapter",
     "PhysicalAdapter", Needed::None},
    // The disks: the list with the query, a disk's facts with its first
    // identity property.
    {"the disk list", SystemCall::List, "sys/block", "Win32_DiskDrive", "", Needed::ProcessorOrDisk},
    {"a disk's folder", SystemCall::Open, "sys/block/vda", "Win32_DiskDrive", "", Needed::ProcessorOrDisk},
    {"whether a disk is a partition", SystemCall::Stat, "vda/partition", "Win32_DiskDrive", "",
     Needed::ProcessorOrDisk},
    {"a disk's hidden flag", SystemCall::Open, "vda/hidden", "Win32_DiskDrive", "", Needed::ProcessorOrDisk},
    {"a disk's device folder", SystemCall::Open, "vda/device", "Win32_DiskDrive", "PNPDeviceID",
     Needed::ProcessorOrDisk},
    {"where a disk's device leads", SystemCall::ReadLink, "0000:00:04.0/virtio2", "Win32_DiskDrive", "PNPDeviceID",
     Needed::ProcessorOrDisk},
    {"a disk's serial", SystemCall::Open, "vda/serial", "Win32_DiskDrive", "PNPDeviceID", Needed::ProcessorOrDisk},
    // The processors: the topology with the query, cpuinfo with a name.
    {"the present processors", SystemCall::Open, "cpu/present", "Win32_Processor", "", Needed::ProcessorOrDisk},
    {"a package's processor list", SystemCall::Open, "cpu0/topology/package_cpus_list", "Win32_Processor", "",
     Needed::ProcessorOrDisk},
    {"cpuinfo", SystemCall::Open, "proc/cpuinfo", "Win32_Processor", "Name", Needed::None},
};

// The same points read after a successful open: read() itself fails.
const ReadPoint kReadsAfterOpen[] = {
    {"reading an interface's address", SystemCall::Read, "eth0/address", "Win32_NetworkAdapter", "", Needed::Mac},
    {"reading an interface's flags", SystemCall::Read, "eth0/flags", "Win32_NetworkAdapterConfiguration", "",
     Needed::Mac},
    {"reading a disk's serial", SystemCall::Read, "vda/serial", "Win32_DiskDrive", "PNPDeviceID",
     Needed::ProcessorOrDisk},
    {"reading the present processors", SystemCall::Read, "cpu/present", "Win32_Processor", "",
     Needed::ProcessorOrDisk},
    {"reading cpuinfo", SystemCall::Read, "proc/cpuinfo", "Win32_Processor", "Name", Needed::None},
};

struct RefusedRead {
    ReadPoint point;
    int error;
};

void PrintTo(const RefusedRead& row, std::ostream* out) { *out << row.point.what << ", " << strerrordesc_np(row.error); }

std::string RowName(const ::testing::TestParamInfo<RefusedRead>& info) {
    std::string name = info.param.point.what + "_" + strerrorname_np(info.param.error);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

std::vector<RefusedRead> Rows(const std::vector<ReadPoint>& points, std::initializer_list<int> errors) {
    std::vector<RefusedRead> rows;
    for (const ReadPoint& point : points) {
        for (int error : errors) rows.push_back({point, error});
    }
    return rows;
}

// The seam's failure, in place for one scope.
class ScopedSystemCallFailure {
public:
    ScopedSystemCallFailure(SystemCall call, const char* path, int error) : m_failure{call, path, error} {
        kelvo_com::SetSystemCallFailure(&m_failure);
    }
    ~ScopedSystemCallFailure() { kelvo_com::SetSystemCallFailure(nullptr); }
    ScopedSystemCallFailure(const ScopedSystemCallFailure&) = delete;
    ScopedSystemCallFailure& operator=(const ScopedSystemCallFailure&) = delete;

private:
    kelvo_com::SystemCallFailure m_failure;
};

// What the provider gives for the class: the query's result, and whether
// reading the property (when one is named) failed.
struct ProviderAnswer {
    HRESULT query = E_FAIL;
    bool propertyFailed = false;
};

ProviderAnswer AskProvider(const std::string& root, const ReadPoint& point) {
    kelvo_com::MachineProvider provider(root, FixedCpuid);
    ProviderAnswer answer;
    std::unique_ptr<kelvo_com::WmiProviderConnection> connection = provider.OpenConnection();
    std::vector<kelvo_com::WmiObjectData> objects;
    answer.query = connection->QueryClass(point.className, &objects);
    if (SUCCEEDED(answer.query) && !point.property.empty()) {
        for (const kelvo_com::WmiObjectData& object : objects) {
            std::u16string name(point.property.begin(), point.property.end());
            try {
                object.Find(name);
            } catch (...) {
                answer.propertyFailed = true;
            }
        }
    }
    return answer;
}

// The library's texts: GetHardwareIDAExBuf's and GetMacIDBuf's results and
// texts, and GetHardwareIDAEx's.
struct LibraryAnswer {
    int hardwareIdExBuf = -1;
    int macIdBuf = -1;
    bool sizedUntouched = true;
    std::string sizedTexts[3];
    int original = -1;
    std::string originalTexts[3];
};

LibraryAnswer AskLibrary(const std::string& root) {
    kelvo_com::MachineProvider provider(root, FixedCpuid);
    ScopedProviderInstall install(provider);
    LibraryAnswer answer;
    constexpr KELVO_SIZE kSize = 4096;
    std::vector<char> buffers[3];
    for (auto& buffer : buffers) buffer.assign(kSize, '\x7f');
    KELVO_SIZE sizes[3] = {kSize, kSize, kSize};
    answer.hardwareIdExBuf =
        GetHardwareIDAExBuf(buffers[0].data(), &sizes[0], buffers[1].data(), &sizes[1], buffers[2].data(), &sizes[2]);
    for (int i = 0; i < 3; ++i) {
        for (char c : buffers[i]) {
            if (c != '\x7f') answer.sizedUntouched = false;
        }
        if (answer.hardwareIdExBuf == KELVO_OK) answer.sizedTexts[i] = buffers[i].data();
    }
    std::vector<char> macList(kSize);
    KELVO_SIZE macSize = kSize;
    answer.macIdBuf = GetMacIDBuf(macList.data(), &macSize);

    for (auto& buffer : buffers) buffer.assign(kSize, '\0');
    answer.original = GetHardwareIDAEx(buffers[0].data(), buffers[1].data(), buffers[2].data());
    for (int i = 0; i < 3; ++i) answer.originalTexts[i] = buffers[i].data();
    return answer;
}

class RefusedReadTest : public ::testing::Test {
protected:
    void SetUp() override { Build(kVirtioDisk, {}); }

    void Build(const DiskSpec& disk, const Files& diskFiles) {
        BuildMachine(m_tree, disk, diskFiles);
        m_whole = AskLibrary(m_tree.Root());
        ASSERT_EQ(KELVO_OK, m_whole.hardwareIdExBuf);
        ASSERT_EQ(kMac, m_whole.sizedTexts[0]);
        ASSERT_NE("", m_whole.sizedTexts[1]);
        ASSERT_NE("", m_whole.sizedTexts[2]);
    }

    // The read at point fails with error: the query (or the Get) that needs
    // it fails, the sized exports that need it give KELVO_E_QUERY_FAILED
    // and write nothing, and the original leaves that one text empty.
    void ExpectRefused(const ReadPoint& point, int error);

    MachineTree m_tree;
    LibraryAnswer m_whole;  // what the tree gives without a refused read
};

void RefusedReadTest::ExpectRefused(const ReadPoint& point, int error) {
    ScopedSystemCallFailure failure(point.call, point.path, error);

    const ProviderAnswer provider = AskProvider(m_tree.Root(), point);
    if (point.property.empty()) {
        EXPECT_EQ(WBEM_E_FAILED, provider.query) << "the query fails with a WMI error";
    } else {
        EXPECT_EQ(WBEM_S_NO_ERROR, provider.query);
        EXPECT_TRUE(provider.propertyFailed) << "reading " << point.property << " fails";
    }

    const LibraryAnswer library = AskLibrary(m_tree.Root());
    const bool macNeeded = point.needed == Needed::Mac;
    const bool identityNeeded = point.needed != Needed::None;
    EXPECT_EQ(identityNeeded ? KELVO_E_QUERY_FAILED : KELVO_OK, library.hardwareIdExBuf);
    if (identityNeeded) {
        EXPECT_TRUE(library.sizedUntouched) << "nothing written";
    } else {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m_whole.sizedTexts[i], library.sizedTexts[i]) << i;
    }
    EXPECT_EQ(macNeeded ? KELVO_E_QUERY_FAILED : KELVO_OK, library.macIdBuf);

    // The original goes on past the refused query, and its text stays empty.
    EXPECT_EQ(1, library.original);
    const int emptied = point.className == "Win32_Processor" ? 1 : point.className == "Win32_DiskDrive" ? 2 : 0;
    for (int i = 0; i < 3; ++i) {
        const bool affected = identityNeeded && i == emptied;
        EXPECT_EQ(affected ? std::string() : m_whole.sizedTexts[i], library.originalTexts[i]) << "text " << i;
    }
}

class FailedReadTest : public RefusedReadTest, public ::testing::WithParamInterface<RefusedRead> {};

TEST_P(FailedReadTest, FailsTheQueryThatNeedsTheFact) { ExpectRefused(GetParam().point, GetParam().error); }

INSTANTIATE_TEST_SUITE_P(EveryReadPoint, FailedReadTest,
                         ::testing::ValuesIn(Rows(std::vector<ReadPoint>(std::begin(kReadPoints), std::end(kReadPoints)),
                                                  {EMFILE, ENFILE, ENOMEM, EPERM, EIO, EACCES, ELOOP, EINTR})),
                         RowName);

INSTANTIATE_TEST_SUITE_P(ReadsAfterTheOpen, FailedReadTest,
                         ::testing::ValuesIn(Rows(std::vector<ReadPoint>(std::begin(kReadsAfterOpen),
                                                                         std::end(kReadsAfterOpen)),
                                                  {EIO, ENODEV, ENOMEM, EPERM, EAGAIN})),
                         RowName);

// What absence gives: the identity of a machine without that one fact.
struct AbsentFact {
    std::string what;
    SystemCall call;
    const char* path;
    int error;
    // The texts of GetHardwareIDAExBuf then; a null one is the whole
    // machine's.
    const char* mac;
    bool diskChanges;
};

void PrintTo(const AbsentFact& row, std::ostream* out) { *out << row.what; }

class AbsentFactTest : public RefusedReadTest, public ::testing::WithParamInterface<AbsentFact> {};

TEST_P(AbsentFactTest, StaysAbsence) {
    const AbsentFact& row = GetParam();
    ScopedSystemCallFailure failure(row.call, row.path, row.error);
    const LibraryAnswer library = AskLibrary(m_tree.Root());
    ASSERT_EQ(KELVO_OK, library.hardwareIdExBuf);
    EXPECT_EQ(row.mac != nullptr ? std::string(row.mac) : m_whole.sizedTexts[0], library.sizedTexts[0]);
    EXPECT_EQ(m_whole.sizedTexts[1], library.sizedTexts[1]);
    if (row.diskChanges) {
        EXPECT_NE(m_whole.sizedTexts[2], library.sizedTexts[2]);
    } else {
        EXPECT_EQ(m_whole.sizedTexts[2], library.sizedTexts[2]);
    }
    EXPECT_EQ(KELVO_OK, library.macIdBuf);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, AbsentFactTest,
    ::testing::Values(
        AbsentFact{"no address file", SystemCall::Open, "eth0/address", ENOENT, "", false},
        AbsentFact{"an address with no value", SystemCall::Read, "eth0/address", EINVAL, "", false},
        AbsentFact{"a folder where the address should be", SystemCall::Read, "eth0/address", EISDIR, "", false},
        AbsentFact{"no master link", SystemCall::Stat, "eth0/master", ENOENT, nullptr, false},
        AbsentFact{"a serial with no value", SystemCall::Read, "vda/serial", EOPNOTSUPP, nullptr, true},
        AbsentFact{"no procfs to name a folder", SystemCall::ReadLink, "0000:00:04.0/virtio2", ENOENT, nullptr,
                   false}),
    [](const ::testing::TestParamInfo<AbsentFact>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST_F(RefusedReadTest, AFolderThatMayNotBeListedIsNoEmptyFolder) {
    // A folder that may not be listed hides every interface there is. (EACCES
    // on a file is absence only where the file's mode keeps this user out,
    // as the hostile trees' unreadable rows show; injected here, on files
    // whose mode lets everyone read, it is a failure like any other.)
    ScopedSystemCallFailure failure(SystemCall::List, "sys/class/net", EACCES);
    const LibraryAnswer library = AskLibrary(m_tree.Root());
    EXPECT_EQ(KELVO_E_QUERY_FAILED, library.hardwareIdExBuf);
    EXPECT_EQ(KELVO_E_QUERY_FAILED, library.macIdBuf);
}

// Disks whose identity comes from their SCSI VPD pages. A page is read like
// any attribute, after its open: a disk that fails to give it (an I/O
// error, a USB bridge refusing the page, the device going away) fails the
// disk's query, and a page the disk does not have is absence, so the next
// source of its serial is taken.
const char kAtaPort[] = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
const char kUsbDisk[] = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";

struct VpdDisk {
    const char* what;
    DiskSpec disk;
    Files otherFiles;
};

// SATA without udev: the whole model from the ATA Information page, the
// serial from the Unit Serial Number page, which the ATA page repeats.
const VpdDisk kSataDisk = {
    "SATA",
    {"sda", kAtaPort,
     {{"vendor", "ATA     \n"}, {"model", "Samsung SSD 860 \n"},
      {"vpd_pg80", VpdPage80("     S3Z9NB0K123456X")},
      {"vpd_pg89", VpdPage89("Samsung SSD 860 EVO 500GB", "     S3Z9NB0K123456X")}},
     {{"dev", "8:0\n"}}, ""},
    {}};

// A USB stick whose USB device gives no serial: the bridge's page is the
// only one.
const VpdDisk kUsbBridge = {
    "USB bridge",
    {"sdb", kUsbDisk,
     {{"vendor", "SanDisk \n"}, {"model", "Cruzer Blade    \n"}, {"rev", "1.00\n"}, {"vpd_pg80", VpdPage80("BRIDGE")}},
     {{"dev", "8:16\n"}}, ""},
    {{"sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/idVendor", "0781\n"},
     {"sys/devices/pci0000:00/0000:00:14.0/usb2/idVendor", "1d6b\n"}}};

// A virtio-scsi disk QEMU gave neither a serial nor a world wide name: it
// has no Unit Serial Number page and no Device Identification page, and
// reading its wwid gives ENXIO (the kernel's answer when the page it would
// build the name from is missing). Here the tree holds a wwid, which the
// row then makes unreadable in that way.
const VpdDisk kScsiDiskWithoutSerial = {
    "SCSI without a serial",
    {"sda", "pci0000:00/0000:00:01.0/virtio0/host0/target0:0:2/0:0:2:0",
     {{"vendor", "QEMU    \n"}, {"model", "QEMU HARDDISK   \n"}, {"rev", "2.5+\n"}, {"wwid", "naa.5000c500a1b2c3d5\n"}},
     {{"dev", "8:0\n"}, {"size", "131072\n"}}, ""},
    {}};

struct VpdPageRead {
    const VpdDisk* disk;
    const char* page;
    int error;
    bool diskChanges;  // for absence: whether the disk's text is another
};

void PrintTo(const VpdPageRead& row, std::ostream* out) {
    *out << row.disk->what << " " << row.page << ", " << strerrordesc_np(row.error);
}

std::string VpdRowName(const ::testing::TestParamInfo<VpdPageRead>& info) {
    std::string name = std::string(info.param.disk->what) + "_" + info.param.page + "_" +
                       strerrorname_np(info.param.error);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class VpdPageReadTest : public RefusedReadTest, public ::testing::WithParamInterface<VpdPageRead> {
protected:
    void SetUp() override { Build(GetParam().disk->disk, GetParam().disk->otherFiles); }
};

using FailedVpdPageReadTest = VpdPageReadTest;

TEST_P(FailedVpdPageReadTest, FailsTheDiskQuery) {
    ExpectRefused({GetParam().page, SystemCall::Read, GetParam().page, "Win32_DiskDrive", "PNPDeviceID",
                   Needed::ProcessorOrDisk},
                  GetParam().error);
}

std::vector<VpdPageRead> VpdRows(std::initializer_list<std::pair<const VpdDisk*, const char*>> pages,
                                 std::initializer_list<int> errors) {
    std::vector<VpdPageRead> rows;
    for (const auto& page : pages) {
        for (int error : errors) rows.push_back({page.first, page.second, error, false});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryPage, FailedVpdPageReadTest,
                         ::testing::ValuesIn(VpdRows({{&kSataDisk, "vpd_pg89"}, {&kSataDisk, "vpd_pg80"},
                                                      {&kUsbBridge, "vpd_pg80"}},
                                                     {EIO, ENODEV, ENOMEM, EPERM, EAGAIN})),
                         VpdRowName);

using AbsentVpdPageTest = VpdPageReadTest;

TEST_P(AbsentVpdPageTest, TakesTheNextSourceOfTheSerial) {
    const VpdPageRead& row = GetParam();
    ScopedSystemCallFailure failure(SystemCall::Read, row.page, row.error);
    const LibraryAnswer library = AskLibrary(m_tree.Root());
    ASSERT_EQ(KELVO_OK, library.hardwareIdExBuf);
    EXPECT_EQ(m_whole.sizedTexts[0], library.sizedTexts[0]);
    EXPECT_EQ(m_whole.sizedTexts[1], library.sizedTexts[1]);
    if (row.diskChanges) {
        EXPECT_NE(m_whole.sizedTexts[2], library.sizedTexts[2]);
        EXPECT_NE("", library.sizedTexts[2]) << "a disk without a serial still has an identifier";
    } else {
        EXPECT_EQ(m_whole.sizedTexts[2], library.sizedTexts[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, AbsentVpdPageTest,
    ::testing::Values(
        // The ATA page repeats the serial.
        VpdPageRead{&kSataDisk, "vpd_pg80", EOPNOTSUPP, false},
        VpdPageRead{&kSataDisk, "vpd_pg80", ENODATA, false},
        // Nothing else gives the stick's serial.
        VpdPageRead{&kUsbBridge, "vpd_pg80", EINVAL, true},
        VpdPageRead{&kUsbBridge, "vpd_pg80", EOPNOTSUPP, true},
        // No world wide name either: the instance is the hash of the disk's
        // place (the machine lab's virtio-scsi disk without serial or WWN).
        VpdPageRead{&kScsiDiskWithoutSerial, "wwid", ENXIO, true}),
    VpdRowName);

}  // namespace
}  // namespace kelvo_test
