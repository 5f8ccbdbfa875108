// What velctl says when no unit answers its search, run where a search cannot leave:
// Lab*         in the tool namespace of the search's lab (VEL_LAB_ENV), no unit answering;
// NoInterface* in a fresh namespace with only lo, whose default route leads into lo, so that
//              the request goes out although no interface has an address (as on a Windows
//              machine whose adapters are all disconnected).
#include <net/if.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/lab_support.h"
#include "support/netns_guard.h"
#include "support/private_files.h"

namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Linux tells no network profile or firewall fact: the general hint.
const std::string kGeneralHint =
    "velctl: Ни один блок не ответил. Проверьте, что блоки включены и подключены к той же сети, "
    "а брандмауэр пропускает входящие UDP-пакеты на порт 30718.\n";
const std::string kNoInterfaceHint = "velctl: Ни один блок не ответил: не найден ни один сетевой "
                                     "интерфейс с адресом IPv4. Подключите компьютер к сети "
                                     "блоков.\n";

// The inventory's header row, with nothing after it.
bool HeaderOnly(const std::string& table)
{
    return table.starts_with("address,mac,type,version,name,result,message,") &&
           table.ends_with("\r\n") && table.find('\n') == table.size() - 1;
}

class SearchHint : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeTemporaryFolder("velctl-search-hint");
        WritePrivateLine(s_dir / "password", "secret12");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static ProcessResult Velctl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{ProgramPath("velctl"), "--password-file",
                                      (s_dir / "password").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, 20s);
    }

    // discover and inventory's search target, each a one-second search that nobody answers.
    static void ExpectEachSearchToSay(const std::string& hint)
    {
        const ProcessResult discover = Velctl({"discover", "--seconds", "1"});
        EXPECT_EQ(discover.exitCode, 0);
        EXPECT_EQ(discover.out, "");
        EXPECT_EQ(discover.err, hint);

        const ProcessResult inventory = Velctl({"inventory", "--seconds", "1", "discover"});
        EXPECT_EQ(inventory.exitCode, 0);
        EXPECT_TRUE(HeaderOnly(inventory.out)) << inventory.out;
        EXPECT_EQ(inventory.err, hint);
    }

    static inline fs::path s_dir;
};

class LabSearchHint : public SearchHint {
protected:
    void SetUp() override
    {
        if (!LoadLabEnv("VEL_LAB_ENV"))
            GTEST_SKIP() << "no lab: VEL_LAB_ENV does not name a lab state file";
        if (const std::string why = ForeignInterfaceRefusal(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(LabSearchHint, NobodyAnsweringOnALabNetworkGetsTheGeneralHint)
{
    ExpectEachSearchToSay(kGeneralHint);
}

class NoInterfaceSearchHint : public SearchHint {
protected:
    void SetUp() override
    {
        struct if_nameindex* interfaces = if_nameindex();
        ASSERT_NE(interfaces, nullptr);
        std::string others;
        for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry) {
            if (std::string(entry->if_name) != "lo")
                others += std::string(" ") + entry->if_name;
        }
        if_freenameindex(interfaces);
        if (!others.empty())
            GTEST_SKIP() << "needs a namespace with only lo (run under unshare --net); found"
                         << others;
        // Only lo exists: the route cannot lead anywhere but back into this namespace.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
              std::vector<std::string>{"ip", "route", "replace", "default", "dev", "lo"}}) {
            const ProcessResult ip = RunProcess(command, 10s);
            ASSERT_EQ(ip.exitCode, 0) << testing::PrintToString(command) << ": " << ip.err;
        }
    }
};

TEST_F(NoInterfaceSearchHint, ARequestThatWentOutWithoutAnyInterfaceSaysSo)
{
    ExpectEachSearchToSay(kNoInterfaceHint);
}

} // namespace
} // namespace vel::test
