/*
 * Checks how a set of firewall rules and a profile are turned into one answer: whether inbound UDP
 * reaches this program on a given port. PortListIncludes reads the port text of a single rule, and
 * InboundUdpAllowed weighs the profile switches and all the rules together. Rule, Disabled and
 * Outbound build the rules, so that each table row shows just what sets it apart. The rules are
 * plain data made here, so the result does not depend on the firewall of the machine that runs the
 * tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/firewall_verdict.h"

namespace vel::core {
namespace {

// Profiles are single bits, joined with | in a rule. A rule counts for a network when its mask
// holds the bit of that network: kPrivate | kDomain is 3 and has no bit in common with kPublic, 4.
constexpr long kDomain = 1;
constexpr long kPrivate = 2;
constexpr long kPublic = 4;
constexpr long kAllProfiles = 0x7FFFFFFF;
// The port texts in both tables are written around this number, so changing it means changing them
// too.
constexpr int kPort = 30718;

TEST(PortListIncludes, ReadsTheListsRulesHold)
{
    // Numbers are compared whole, so 307180 and 3071 do not match although they share digits with
    // the port. Ranges include both ends, as 30718-30718 shows. An empty list or a star means
    // every port, but a lone comma means none.
    const struct {
        const char* list;
        bool included;
    } cases[] = {
        {"", true},
        {"*", true},
        {"30718", true},
        {"30717", false},
        {"80,30718", true},
        {"80, 30718", true},
        {"30000-31000", true},
        {"30719-31000", false},
        {"1-30717,30719-65535", false},
        {"80,30718-30718", true},
        {"RPC", false},
        {"RPC-EPMap", false},
        {"307180", false},
        {"3071", false},
        {"30718x", false},
        {",", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortListIncludes(c.list, kPort), c.included) << "'" << c.list << "'";
}

// The defaults describe the broadest rule: UDP, no port limit and this program. A row names
// further arguments only to narrow that.
FirewallRule Rule(bool allow, long profiles, int protocol = kProtocolUdp, std::string ports = "",
                  bool forThisProgram = true)
{
    FirewallRule rule;
    rule.enabled = true;
    rule.inbound = true;
    rule.allow = allow;
    rule.forThisProgram = forThisProgram;
    rule.protocol = protocol;
    rule.localPorts = std::move(ports);
    rule.profiles = profiles;
    return rule;
}

// Takes its rule by value, so allowAll can be passed in and stays enabled for the other rows.
FirewallRule Disabled(FirewallRule rule)
{
    rule.enabled = false;
    return rule;
}

FirewallRule Outbound(FirewallRule rule)
{
    rule.inbound = false;
    return rule;
}

TEST(InboundUdpAllowed, DecidesAsWindowsFirewallDoes)
{
    // Holds the defaults of FirewallProfile, which the rows rely on: switched on, not blocking
    // everything, and refusing inbound traffic that no rule allows. The rows also fix the order of
    // precedence. A profile that is off lets traffic in despite a block rule, blockAllInbound
    // beats an allow rule, a matching block rule beats a matching allow rule, and the default
    // decides when nothing matches.
    const FirewallProfile on;
    const FirewallRule allowAll = Rule(true, kAllProfiles);
    const struct {
        const char* what;
        FirewallProfile profile;
        long profileBit;
        std::vector<FirewallRule> rules;
        bool allowed;
    } cases[] = {
        {"no rule", on, kPublic, {}, false},
        {"the installer's rule (every profile)", on, kPublic, {allowAll}, true},
        {"a rule for private networks only, on a public one",
         on,
         kPublic,
         {Rule(true, kPrivate | kDomain)},
         false},
        {"a rule for private networks only, on a private one",
         on,
         kPrivate,
         {Rule(true, kPrivate | kDomain)},
         true},
        {"a rule for another program",
         on,
         kPrivate,
         {Rule(true, kAllProfiles, kProtocolUdp, "", false)},
         false},
        {"a rule for TCP", on, kPrivate, {Rule(true, kAllProfiles, 6)}, false},
        {"a rule for any protocol", on, kPrivate, {Rule(true, kAllProfiles, kProtocolAny)}, true},
        {"a rule for the discovery port",
         on,
         kPrivate,
         {Rule(true, kAllProfiles, kProtocolUdp, "30718")},
         true},
        {"a rule for other ports",
         on,
         kPrivate,
         {Rule(true, kAllProfiles, kProtocolUdp, "80,443")},
         false},
        {"a disabled rule", on, kPrivate, {Disabled(allowAll)}, false},
        {"an outbound rule", on, kPrivate, {Outbound(allowAll)}, false},
        // What Windows records when the operator refuses its prompt.
        {"a block rule beside the installer's",
         on,
         kPublic,
         {allowAll, Rule(false, kPublic)},
         false},
        {"a block rule of another profile", on, kPrivate, {allowAll, Rule(false, kPublic)}, true},
        {"a disabled block rule", on, kPublic, {allowAll, Disabled(Rule(false, kPublic))}, true},
        {"the profile switched off", {.enabled = false}, kPublic, {Rule(false, kPublic)}, true},
        {"all inbound blocked, allowed programs too",
         {.blockAllInbound = true},
         kPublic,
         {allowAll},
         false},
        {"inbound allowed by default", {.defaultInboundAllowed = true}, kPublic, {}, true},
        {"inbound allowed by default, a block rule",
         {.defaultInboundAllowed = true},
         kPublic,
         {Rule(false, kAllProfiles)},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InboundUdpAllowed(c.profile, c.profileBit, c.rules, kPort), c.allowed) << c.what;
}

} // namespace
} // namespace vel::core
