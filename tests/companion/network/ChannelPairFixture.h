#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testing/companion/network/ChannelTestSupport.h"

namespace ravu::test {

// A channel over one end of a connected pair, the test holding the other end (`m_peer`). The
// channel side stays the test's until a channel takes it.
template <typename Channel>
class ChannelPairFixture : public ::testing::Test {
protected:
    void adopt(const ConnectedPair& pair) {
        m_channelSide = pair.channelSide;
        m_peer = pair.peer;
    }
    void TearDown() override {
        if (m_channel) m_channel->cancel();
        m_channel.reset();
        if (m_channelSide >= 0) ::close(m_channelSide);
        ::close(m_peer);
        m_peer = -1;
    }

    void takeChannelSide(std::shared_ptr<Channel> channel) {
        m_channel = std::move(channel);
        m_channelSide = -1;
    }
    void receive(std::size_t count) {
        m_channel->receiveExact(count, [box = m_receives](ReceiveOutcome outcome) { box->push(std::move(outcome)); });
    }

    int m_channelSide = -1;
    int m_peer = -1;
    std::shared_ptr<Channel> m_channel;
    std::shared_ptr<Mailbox<ReceiveOutcome>> m_receives = std::make_shared<Mailbox<ReceiveOutcome>>();
};

}  // namespace ravu::test
