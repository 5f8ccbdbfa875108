/*
 * Decides whether the addresses that units are about to be given are already held.
 * CheckAddressesFree drops the moves that need no check, settles those that hit a known unit from
 * the caller's map, and puts the rest to the probe in one call. AddressInUseReason words a holder
 * found this way.
 */
#include "site/address_check.h"

#include <algorithm>

#include "core/integer_text.h"
#include "core/parameter_catalogue.h"
#include "site/targets.h"

namespace vel::site {

std::uint32_t UnitAddress(const core::SettingsList& list)
{
    std::uint32_t address = 0;
    for (const std::string_view name : core::catalogue::kOwnAddress) {
        // An octet without a number counts as 0, and the clamp keeps a large one from spilling
        // into its neighbours. Octets 10, 0, 0, 7 give 0x0A000007.
        const int octet = std::clamp(core::ToInteger(list.Value(name)).value_or(0), 0, 255);
        address = address << 8 | static_cast<std::uint32_t>(octet);
    }
    return address;
}

bool AddressCheck::AllFree() const
{
    return std::ranges::none_of(holders, [](const auto& holder) { return holder.has_value(); });
}

std::string AddressInUseReason(const AddressHolder& holder)
{
    std::string what;
    if (holder.knownUnit)
        what = *holder.knownUnit;
    else if (holder.answer.port != 0)
        what = "answers on port " + std::to_string(holder.answer.port);
    else
        what = "answers ICMP echo";
    return AddressText(holder.address) + " is in use (" + what + ")";
}

AddressCheck CheckAddressesFree(const std::vector<AddressMove>& moves,
                                const std::map<std::uint32_t, std::string>& knownUnits,
                                AddressProbe& probe)
{
    AddressCheck check;
    check.holders.resize(moves.size());
    std::vector<std::uint32_t> asked;
    // Parallel to asked: the move that each question belongs to, since skipped and known moves
    // leave gaps between the two numberings.
    std::vector<std::size_t> askedFor;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const AddressMove& move = moves[i];
        if (move.to == 0 || move.to == move.own || move.to == move.reachedAt)
            continue;
        if (const auto known = knownUnits.find(move.to); known != knownUnits.end()) {
            check.holders[i] =
                AddressHolder{.address = move.to, .knownUnit = known->second, .answer = {}};
            continue;
        }
        asked.push_back(move.to);
        askedFor.push_back(i);
    }
    if (asked.empty())
        return check;
    const ProbeReport report = probe.Probe(asked);
    check.echoUnavailable = report.echoUnavailable;
    // The second bound keeps the loop inside a report that holds fewer answers than were asked
    // for.
    for (std::size_t k = 0; k < askedFor.size() && k < report.answers.size(); ++k) {
        if (report.answers[k].InUse())
            check.holders[askedFor[k]] =
                AddressHolder{.address = asked[k], .knownUnit = {}, .answer = report.answers[k]};
    }
    return check;
}

} // namespace vel::site
