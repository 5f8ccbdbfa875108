/*
 * Checks the message shown when a search finds no unit. Each case describes the network interfaces
 * that were searched, with what is known of their network profile and of the firewall, and
 * NothingFoundHint must turn these facts into exactly one Russian text. The fixed texts are held
 * in constants, and those that name networks are written out in their rows. Facts have three
 * values, since a profile or a firewall state may be impossible to find out, and the wording must
 * not claim more than is known.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nothing_found_hint.h"

namespace vel::core {
namespace {

// Short names that keep the calls in the table on one line each.
constexpr Fact Yes = Fact::Yes;
constexpr Fact No = Fact::No;
constexpr Fact Unknown = Fact::Unknown;

// The two facts are of the same type, so the compiler cannot catch a swap. The public network
// comes first, then whether inbound answers are allowed.
SearchedInterface Interface(std::string address, std::string adapter, std::string network,
                            Fact publicNetwork, Fact inboundAllowed)
{
    SearchedInterface searched;
    searched.address = std::move(address);
    searched.adapter = std::move(adapter);
    searched.network = std::move(network);
    searched.publicNetwork = publicNetwork;
    searched.inboundAllowed = inboundAllowed;
    return searched;
}

// The text for when no cause stands out. It is expected when nothing is known and when the
// firewall lets the answers in, even on a public network.
const std::string kGeneral =
    "Ни один блок не ответил. Проверьте, что блоки включены и подключены к той же сети, а "
    "брандмауэр пропускает входящие UDP-пакеты на порт 30718.";
const std::string kNoInterface = "Ни один блок не ответил: не найден ни один сетевой интерфейс с "
                                 "адресом IPv4. Подключите компьютер к сети блоков.";
// Expected as soon as an interface that is not known to be public keeps the answers out. Making a
// network private would not help there, so this text wins even if a public network is blocked as
// well.
const std::string kNoRule =
    "Ни один блок не ответил: брандмауэр Windows не пропускает ответы блоков к этой программе. "
    "Переустановите программу, чтобы установщик добавил правило брандмауэра.";

TEST(NothingFoundHint, NamesTheLikeliestCause)
{
    const struct {
        const char* what;
        std::vector<SearchedInterface> interfaces;
        std::string hint;
    } cases[] = {
        {"no interface", {}, kNoInterface},
        {"nothing known", {Interface("10.0.0.2", "", "", Unknown, Unknown)}, kGeneral},
        {"a private network that lets the answers in",
         {Interface("10.0.0.2", "Ethernet", "Сеть", No, Yes)},
         kGeneral},
        {"a public network whose rule lets the answers in",
         {Interface("10.0.0.2", "Ethernet", "Сеть", Yes, Yes)},
         kGeneral},
        {"a public network that keeps the answers out",
         {Interface("10.0.0.2", "Ethernet 2", "Сеть 3", Yes, No)},
         "Ни один блок не ответил: сеть «Сеть 3» (Ethernet 2) — общедоступная (Public), и "
         "брандмауэр Windows не пропускает в ней ответы блоков. Переключите сеть на частную "
         "(Private)."},
        {"a public network, the firewall not known",
         {Interface("10.0.0.2", "Ethernet 2", "Сеть 3", Yes, Unknown)},
         "Ни один блок не ответил: сеть «Сеть 3» (Ethernet 2) — общедоступная (Public), и "
         "брандмауэр Windows может не пропускать в ней ответы блоков. Переключите сеть на "
         "частную (Private)."},
        {"a public network beside one that lets the answers in",
         {Interface("10.0.0.2", "Ethernet", "Офис", No, Yes),
          Interface("192.168.5.7", "Wi-Fi", "Гость", Yes, No)},
         "Ни один блок не ответил: сеть «Гость» (Wi-Fi) — общедоступная (Public), и брандмауэр "
         "Windows не пропускает в ней ответы блоков. Переключите сеть на частную (Private)."},
        {"two public networks, one adapter with two addresses",
         {Interface("10.0.0.2", "Ethernet", "Сеть", Yes, No),
          Interface("10.0.1.2", "Ethernet", "Сеть", Yes, No),
          Interface("192.168.5.7", "Wi-Fi", "Гость", Yes, Unknown)},
         "Ни один блок не ответил: сети «Сеть» (Ethernet), «Гость» (Wi-Fi) — общедоступные "
         "(Public), и брандмауэр Windows может не пропускать в них ответы блоков. Переключите "
         "эти сети на частные (Private)."},
        {"a public network known by its adapter or its address alone",
         {Interface("10.0.0.2", "Ethernet", "", Yes, No), Interface("10.0.1.2", "", "", Yes, No)},
         "Ни один блок не ответил: сети «Ethernet», «10.0.1.2» — общедоступные (Public), и "
         "брандмауэр Windows не пропускает в них ответы блоков. Переключите эти сети на частные "
         "(Private)."},
        {"a network named as its adapter",
         {Interface("10.0.0.2", "Ethernet", "Ethernet", Yes, No)},
         "Ни один блок не ответил: сеть «Ethernet» — общедоступная (Public), и брандмауэр Windows "
         "не пропускает в ней ответы блоков. Переключите сеть на частную (Private)."},
        {"a private network without the rule",
         {Interface("10.0.0.2", "Ethernet", "Сеть", No, No)},
         kNoRule},
        {"a network of unknown profile without the rule",
         {Interface("10.0.0.2", "Ethernet", "", Unknown, No)},
         kNoRule},
        {"the rule missing also outside the public network",
         {Interface("10.0.0.2", "Ethernet", "Офис", No, No),
          Interface("192.168.5.7", "Wi-Fi", "Гость", Yes, No)},
         kNoRule},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NothingFoundHint(SearchFacts{c.interfaces}), c.hint) << c.what;
}

} // namespace
} // namespace vel::core
