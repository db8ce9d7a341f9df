// A scripted provider installed for one test, with a connection opened on it
// when the test asks.
#pragma once

#include <gtest/gtest.h>

#include "tests/fakes/scripted_provider.h"
#include "wmi/wmi_connection.h"

namespace kelvo_test {

class ConnectedFixture : public ::testing::Test {
protected:
    ConnectedFixture() : m_install(m_provider) {}

    void TearDown() override {
        if (m_bConnected) m_connection.Disconnect();
        EXPECT_TRUE(m_provider.NothingHeld()) << m_provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }

    // Connects, after the test has written its objects and answers.
    void Connect() {
        ASSERT_TRUE(m_connection.Connect()) << m_provider.JournalText();
        m_bConnected = true;
    }

    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
    CWmiConnection m_connection;
    bool m_bConnected = false;
};

}  // namespace kelvo_test
