// A machine that never holds still while it is read: its provider's reading
// of the adapters has to start again for as long as it is let. The sized
// exports' queries run semisynchronously, so the reading is made at the
// first Next, and may go on until that Next's timeout, what is left of
// KELVO_DEADLINE_MS: the export then gives KELVO_E_TIMEOUT and writes
// nothing. The originals wait without limit, and their reading ends by
// itself.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"
#include "tests/exports/caller_buffer.h"

namespace {

using kelvo_com::ReadingDeadline;
using kelvo_com::WmiObjectData;
using kelvo_com::WmiValue;
using Clock = std::chrono::steady_clock;

// One qualifying adapter.
HRESULT AdapterObjects(const std::string& className, std::vector<WmiObjectData>* objects) {
    WmiObjectData object;
    if (className == "Win32_NetworkAdapterConfiguration") {
        object.Set("IPEnabled", WmiValue::Bool(true));
    } else if (className == "Win32_NetworkAdapter") {
        object.Set("Installed", WmiValue::Bool(true));
        object.Set("MACAddress", WmiValue::Utf8("02:FC:00:00:00:01"));
        object.Set("AdapterTypeID", WmiValue::Int32(0));
    } else {
        return WBEM_E_INVALID_CLASS;
    }
    objects->assign(1, object);
    return WBEM_S_NO_ERROR;
}

// What the readings were given: each one's deadline, none where it had none.
struct Readings {
    std::mutex mutex;
    std::vector<ReadingDeadline> deadlines;
};

class RestlessConnection final : public kelvo_com::WmiProviderConnection {
public:
    explicit RestlessConnection(Readings& readings) : m_readings(readings) {}
    HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override {
        return QueryClassWithin(className, ReadingDeadline(), objects);
    }
    // Given a deadline, the reading starts again until it has passed; without
    // one, the second reading holds.
    HRESULT QueryClassWithin(const std::string& className, const ReadingDeadline& deadline,
                             std::vector<WmiObjectData>* objects) override {
        {
            std::lock_guard<std::mutex> lock(m_readings.mutex);
            m_readings.deadlines.push_back(deadline);
        }
        if (deadline) return WBEM_S_TIMEDOUT;
        return AdapterObjects(className, objects);
    }

private:
    Readings& m_readings;
};

class RestlessProvider final : public kelvo_com::WmiProvider {
public:
    HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override {
        return AdapterObjects(className, objects);
    }
    std::unique_ptr<kelvo_com::WmiProviderConnection> OpenConnection() override {
        return std::make_unique<RestlessConnection>(readings);
    }
    bool WatchesSteps() const override { return false; }
    Readings readings;
};

class ReadingDeadlineTest : public ::testing::Test {
protected:
    ReadingDeadlineTest() { kelvo_com::SetWmiProvider(&m_provider); }
    ~ReadingDeadlineTest() override { kelvo_com::SetWmiProvider(nullptr); }
    RestlessProvider m_provider;
};

TEST_F(ReadingDeadlineTest, ASizedExportsReadingEndsAtItsDeadline) {
    kelvo_test::CallerBuffer buffer(64);
    KELVO_SIZE size = 64;
    const Clock::time_point called = Clock::now();
    EXPECT_EQ(KELVO_E_TIMEOUT, GetMacIDBuf(buffer.data(), &size));
    const Clock::time_point returned = Clock::now();
    EXPECT_TRUE(buffer.Untouched());
    EXPECT_EQ(64u, size);

    std::lock_guard<std::mutex> lock(m_provider.readings.mutex);
    ASSERT_EQ(1u, m_provider.readings.deadlines.size()) << "the timed-out query asks nothing more";
    const ReadingDeadline& deadline = m_provider.readings.deadlines[0];
    ASSERT_TRUE(deadline.has_value()) << "the sized export's reading has a deadline";
    EXPECT_GE(*deadline, called + std::chrono::milliseconds(KELVO_DEADLINE_MS) - std::chrono::seconds(5));
    EXPECT_LE(*deadline, returned + std::chrono::milliseconds(KELVO_DEADLINE_MS));
}

TEST_F(ReadingDeadlineTest, AnOriginalsReadingHasNone) {
    char macList[64] = {};
    EXPECT_EQ(1, GetMacID(macList));
    EXPECT_STREQ("02:FC:00:00:00:01", macList);
    std::lock_guard<std::mutex> lock(m_provider.readings.mutex);
    ASSERT_FALSE(m_provider.readings.deadlines.empty());
    for (const ReadingDeadline& deadline : m_provider.readings.deadlines) EXPECT_FALSE(deadline.has_value());
}

}  // namespace
