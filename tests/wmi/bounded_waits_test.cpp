// A connection with a deadline: every Next gets what is left of it, a slow
// walk runs into it, and once a wait has run out the connection asks WMI for
// nothing more. A connection without one waits as long as WMI takes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/wmi/connected_fixture.h"
#include "wmi/processor_query.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::WmiValue;
using namespace std::chrono_literals;

class BoundedWaitsTest : public kelvo_test::ConnectedFixture {
protected:
    void AddProcessors(int n) {
        m_provider.DeclareClass("Win32_Processor");
        for (int i = 0; i < n; ++i) {
            m_provider.AddObject("Win32_Processor").Set("ProcessorId", WmiValue::Utf8("CPU" + std::to_string(i)));
        }
    }

    void ConnectWithin(DWORD dwMilliseconds) {
        ASSERT_TRUE(m_connection.ConnectWithin(CWmiWaitLimit::Within(dwMilliseconds))) << m_provider.JournalText();
        m_bConnected = true;
    }

    int ReadProcessor(CString& strOut) {
        CProcessorQuery query(&m_connection);
        return query.GetProcessorID(strOut);
    }

    std::vector<long> NextTimeouts() const {
        std::vector<long> timeouts;
        for (const auto& call : m_provider.CallsOf(PlatformStep::Next)) timeouts.push_back(std::stol(call.args.at(0)));
        return timeouts;
    }
};

TEST_F(BoundedWaitsTest, ASlowWalkRunsIntoTheDeadline) {
    AddProcessors(6);
    m_provider.Answer(PlatformStep::Next, S_OK).Taking(100ms);
    ConnectWithin(300);

    CString strProcessor;
    EXPECT_EQ(-1, ReadProcessor(strProcessor)) << "the walk ends as failed";
    EXPECT_TRUE(m_connection.m_waits.TimedOut());

    // Each step took at least 100 ms, so no more than three fit; each was
    // given what was left, less than before.
    const std::vector<long> timeouts = NextTimeouts();
    ASSERT_GE(timeouts.size(), 1u);
    ASSERT_LE(timeouts.size(), 3u);
    EXPECT_LE(timeouts.front(), 300);
    for (size_t i = 1; i < timeouts.size(); ++i) EXPECT_LT(timeouts[i], timeouts[i - 1]);
    EXPECT_EQ("CPU" + std::to_string(timeouts.size() - 1), std::string(strProcessor))
        << "the value of the last object read stays";

    // Nothing more is asked of WMI on this connection.
    const int queries = m_provider.CountOf(PlatformStep::ExecQuery);
    CString strAgain("kept");
    EXPECT_EQ(-1, ReadProcessor(strAgain));
    EXPECT_STREQ("kept", static_cast<LPCSTR>(strAgain));
    EXPECT_EQ(queries, m_provider.CountOf(PlatformStep::ExecQuery));
}

TEST_F(BoundedWaitsTest, AStalledStepEndsTheWalkAndIsNoted) {
    AddProcessors(3);
    m_provider.StallNext("Win32_Processor", 2);
    ConnectWithin(60000);
    CString strProcessor;
    EXPECT_EQ(-1, ReadProcessor(strProcessor));
    EXPECT_STREQ("CPU0", static_cast<LPCSTR>(strProcessor));
    EXPECT_TRUE(m_connection.m_waits.TimedOut());
    EXPECT_EQ(2u, NextTimeouts().size());
}

TEST_F(BoundedWaitsTest, WithoutADeadlineEveryNextWaitsWithoutLimit) {
    AddProcessors(2);
    m_provider.StallNext("Win32_Processor", 2);
    Connect();
    CString strProcessor;
    EXPECT_EQ(0, ReadProcessor(strProcessor)) << "a stalled step answers a caller that waits";
    EXPECT_STREQ("CPU1", static_cast<LPCSTR>(strProcessor));
    EXPECT_FALSE(m_connection.m_waits.TimedOut());
    EXPECT_EQ(std::vector<long>({-1, -1, -1}), NextTimeouts());
}

}  // namespace
