#include "core/nothing_found_hint.h"

#include <algorithm>
#include <string_view>

#include "core/discovery_answer.h"

namespace vel::core {
namespace {

constexpr std::string_view kNoAnswer = "Ни один блок не ответил";

// How the operator finds the network in Windows' settings: its name, the adapter's beside it.
std::string NetworkLabel(const SearchedInterface& searched)
{
    if (searched.network.empty())
        return "«" + (searched.adapter.empty() ? searched.address : searched.adapter) + "»";
    std::string label = "«" + searched.network + "»";
    if (!searched.adapter.empty() && searched.adapter != searched.network)
        label += " (" + searched.adapter + ")";
    return label;
}

// Public networks where the firewall may keep the answers out: one of the profile's usual
// settings, which switching the network to Private lifts.
std::string PublicNetworkHint(const std::vector<const SearchedInterface*>& blocked)
{
    std::vector<std::string> labels;
    bool surelyBlocked = true;
    for (const SearchedInterface* searched : blocked) {
        std::string label = NetworkLabel(*searched);
        if (std::ranges::find(labels, label) == labels.end())
            labels.push_back(std::move(label));
        surelyBlocked = surelyBlocked && searched->inboundAllowed == Fact::No;
    }
    const bool several = labels.size() > 1;
    std::string hint = std::string(kNoAnswer) + (several ? ": сети " : ": сеть ");
    for (std::size_t i = 0; i < labels.size(); ++i)
        hint += (i > 0 ? ", " : "") + labels[i];
    hint += several ? " — общедоступные (Public), и брандмауэр Windows "
                    : " — общедоступная (Public), и брандмауэр Windows ";
    hint += surelyBlocked ? "не пропускает" : "может не пропускать";
    hint += several ? " в них ответы блоков. Переключите эти сети на частные (Private)."
                    : " в ней ответы блоков. Переключите сеть на частную (Private).";
    return hint;
}

} // namespace

std::string NothingFoundHint(const SearchFacts& facts)
{
    if (facts.interfaces.empty())
        return std::string(kNoAnswer) +
               ": не найден ни один сетевой интерфейс с адресом IPv4. Подключите компьютер к "
               "сети блоков.";
    // Refused outside a Public network, the program lacks its rule: switching the network
    // would not help, the installer's rule (every profile) would.
    const bool ruleMissing = std::ranges::any_of(facts.interfaces, [](const auto& searched) {
        return searched.inboundAllowed == Fact::No && searched.publicNetwork != Fact::Yes;
    });
    if (ruleMissing)
        return std::string(kNoAnswer) +
               ": брандмауэр Windows не пропускает ответы блоков к этой программе. Переустановите "
               "программу, чтобы установщик добавил правило брандмауэра.";
    std::vector<const SearchedInterface*> publicBlocked;
    for (const SearchedInterface& searched : facts.interfaces) {
        if (searched.publicNetwork == Fact::Yes && searched.inboundAllowed != Fact::Yes)
            publicBlocked.push_back(&searched);
    }
    if (!publicBlocked.empty())
        return PublicNetworkHint(publicBlocked);
    return std::string(kNoAnswer) +
           ". Проверьте, что блоки включены и подключены к той же сети, а брандмауэр пропускает "
           "входящие UDP-пакеты на порт " +
           std::to_string(kDiscoveryPort) + ".";
}

} // namespace vel::core
