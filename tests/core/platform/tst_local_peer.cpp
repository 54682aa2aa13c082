/*
 * Checks the verdict that judgeLocalClient reaches about a connecting process, and that the
 * platform can identify the process the test runs in. The table keeps the agent's identity fixed
 * and varies the client's user bytes, integrity level and remote flag. Two further tests cover an
 * agent without an identity and the identity read from the real system.
 */
#include <QTest>

#include "core/platform/local_peer.h"

using namespace vireo;

Q_DECLARE_METATYPE(vireo::LocalPeerVerdict)
Q_DECLARE_METATYPE(std::optional<vireo::LocalPeer>)

namespace {

// Mandatory label RIDs as Windows gives them.
constexpr std::uint32_t kLow = 0x1000;
constexpr std::uint32_t kMedium = 0x2000;
constexpr std::uint32_t kHigh = 0x3000;

// The two arrays differ in their last byte alone (0x11 against 0x12), so telling the users apart
// takes a comparison of the whole value.
const std::vector<unsigned char> kShopUser{1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0x11};
const std::vector<unsigned char> kOtherUser{1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0x12};

}  // namespace

class TestLocalPeer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whom the agent (the shop's user at medium integrity) serves.
    void judgeLocalClient_data() {
        QTest::addColumn<std::optional<LocalPeer>>("client");
        QTest::addColumn<LocalPeerVerdict>("expected");
        QTest::newRow("the same user, the same level")
            << std::optional(LocalPeer{kShopUser, kMedium, false}) << LocalPeerVerdict::admitted;
        // A level above the agent's, 0x3000 against 0x2000, does not count against the client.
        QTest::newRow("the same user, elevated")
            << std::optional(LocalPeer{kShopUser, kHigh, false}) << LocalPeerVerdict::admitted;
        QTest::newRow("another account of the computer")
            << std::optional(LocalPeer{kOtherUser, kMedium, false}) << LocalPeerVerdict::otherUser;
        QTest::newRow("another account, elevated")
            << std::optional(LocalPeer{kOtherUser, kHigh, false}) << LocalPeerVerdict::otherUser;
        QTest::newRow("the same user, a sandboxed (low) process")
            << std::optional(LocalPeer{kShopUser, kLow, false}) << LocalPeerVerdict::lowerIntegrity;
        // User and level both match the agent's here, so the remote flag alone decides.
        QTest::newRow("the same account from another computer")
            << std::optional(LocalPeer{kShopUser, kMedium, true}) << LocalPeerVerdict::remote;
        QTest::newRow("nobody could be read") << std::optional<LocalPeer>() << LocalPeerVerdict::unknown;
        // An empty user also differs from kShopUser, yet the verdict must be unknown and not
        // otherUser.
        QTest::newRow("a process without a user")
            << std::optional(LocalPeer{{}, kMedium, false}) << LocalPeerVerdict::unknown;
    }

    void judgeLocalClient() {
        QFETCH(std::optional<LocalPeer>, client);
        QFETCH(LocalPeerVerdict, expected);
        // The vireo:: prefix is needed, because this slot has the same name and hides the free
        // function.
        QCOMPARE(vireo::judgeLocalClient(LocalPeer{kShopUser, kMedium, false}, client), expected);
    }

    // An agent whose own identity could not be read serves nobody.
    void unreadableAgentServesNobody() {
        // The table admits this same client, so the refusal comes from the agent's side.
        QCOMPARE(vireo::judgeLocalClient(LocalPeer{}, LocalPeer{kShopUser, kMedium, false}),
                 LocalPeerVerdict::unknown);
    }

    // This process as the platform reads it: a user, and admitted by itself.
    void thisProcessIsReadable() {
        const LocalPeer self = thisProcessPeer();
        QVERIFY(!self.user.empty());
        QVERIFY(!self.remote);
        QCOMPARE(vireo::judgeLocalClient(self, self), LocalPeerVerdict::admitted);
    }
};

QTEST_GUILESS_MAIN(TestLocalPeer)
#include "tst_local_peer.moc"
