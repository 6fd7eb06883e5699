/*
 * Keeps the registry of operations by type, and converts an operation value between its stored
 * integer and the text people type and read: --set keys, formatted values, range text and parsing
 * with unit suffixes. StoredToUser and UserToStored use toUser/toStored when they are set and the
 * perUser factor otherwise; FormatUserValue, UserRangeText and ParseUserValue build on them, and
 * choice names are tried before numbers.
 */
#include "engine/operation.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace korvi::engine {
namespace {
std::map<int, Operation>& Registry() {
    static std::map<int, Operation> registry;
    return registry;
}
}  // namespace

// operator[] inserts a new entry or overwrites the existing one of the same type.
void RegisterOperation(const Operation& operation) { Registry()[operation.type] = operation; }

// The kernel is wrapped in an Operation whose other fields keep their defaults: empty name, no
// model factory, writesDestination true.
void RegisterKernel(int type, KernelFn kernel) {
    Operation operation;
    operation.type = type;
    operation.kernel = kernel;
    RegisterOperation(operation);
}

const Operation* FindOperation(int type) {
    auto it = Registry().find(type);
    // std::map nodes do not move, so the pointer stays valid; registering the same type again
    // overwrites the object it points to.
    return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace korvi::engine

namespace korvi::engine {
namespace {

// Lower-cased, without blanks, hyphens or underscores, so "Gate_Threshold" and "gate-threshold"
// both fold to "gatethreshold".
std::string Folded(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Decimals worth showing: as many as one stored step needs.
int Decimals(const OperationValue& value) {
    // A mapping through toUser has no single step size, so one decimal is shown.
    if (value.toUser) return 1;
    int decimals = 0;
    // One decimal per factor of ten in the step: perUser 10 gives 1 (tenths), 100 gives 2, 1 gives
    // 0, capped at 4.
    for (double step = value.perUser; step > 1.0001 && decimals < 4; step /= 10) ++decimals;
    return decimals;
}

// The items of a choice list: number and name ("very large" as "very-large").
std::vector<std::pair<int, std::string>> Choices(const OperationValue& value) {
    std::vector<std::pair<int, std::string>> out;
    if (!value.choices) return out;
    std::string list = value.choices;
    size_t from = 0;
    // "0 small|1 very large" yields (0, "small") and (1, "very-large"); an item without a blank,
    // including the empty one after a trailing bar, is skipped, and atoi reads the leading number.
    while (from <= list.size()) {
        const size_t bar = list.find('|', from);
        const std::string item = list.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        const size_t blank = item.find(' ');
        if (blank != std::string::npos) {
            std::string name = item.substr(blank + 1);
            for (char& c : name)
                if (c == ' ') c = '-';
            out.emplace_back(std::atoi(item.c_str()), name);
        }
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return out;
}

// Units that read best with a sign ("+6.0 dB").
bool Signed(const OperationValue& value) { return UserUnit(value) == "dB"; }

}  // namespace

std::string ValueKey(const OperationValue& value) {
    std::string key;
    const std::string name = value.name;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ' ') {
            // "62 Hz" -> "62Hz", "gate threshold" -> "gate-threshold"
            if (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])) && i + 1 < name.size() &&
                std::isalpha(static_cast<unsigned char>(name[i + 1])))
                continue;
            key += '-';
        } else {
            key += c;
        }
    }
    return key;
}

bool ValueKeyMatches(const OperationValue& value, const std::string& typed) {
    // An empty typed name never matches.
    return !typed.empty() && Folded(ValueKey(value)) == Folded(typed);
}

std::string UserUnit(const OperationValue& value) {
    // Without an explicit userUnit, the stored unit is the user's only when stored and user values
    // are equal, that is perUser 1 and no toUser.
    if (value.userUnit && *value.userUnit) return value.userUnit;
    return value.perUser == 1 && !value.toUser ? value.unit : "";
}

double StoredToUser(const OperationValue& value, int stored) {
    // With perUser 10, stored -35 reads as -3.5.
    return value.toUser ? value.toUser(stored) : stored / value.perUser;
}

bool UserToStored(const OperationValue& value, double user, int& stored) {
    if (!std::isfinite(user)) return false;
    // With perUser 10, a user value of -3.54 gives -35.4, which rounds to -35.
    const double exact = value.toStored ? value.toStored(user) : user * value.perUser;
    if (!std::isfinite(exact)) return false;
    const double rounded = std::nearbyint(exact);
    // The range is checked before the cast, so the cast cannot overflow int.
    if (rounded < value.min || rounded > value.max) return false;
    stored = static_cast<int>(rounded);
    return true;
}

std::string ChoiceNames(const OperationValue& value) {
    std::string names;
    for (const auto& [number, name] : Choices(value)) names += (names.empty() ? "" : ", ") + name;
    return names;
}

std::string FormatUserValue(const OperationValue& value, int stored) {
    // A stored value equal to a choice number is shown by its name.
    for (const auto& [number, name] : Choices(value))
        if (number == stored) return name;
    const double user = StoredToUser(value, stored);
    char number[64];
    std::snprintf(number, sizeof number, Signed(value) ? "%+.*f" : "%.*f", Decimals(value), user);
    // No "-0.0": the sign of nothing only puzzles.
    std::string text = number;
    // With one decimal, -0.04 prints "-0.0", and a dB zero prints "+0.0"; both become "0.0".
    if (std::strtod(number, nullptr) == 0 && (text[0] == '-' || text[0] == '+')) text.erase(0, 1);
    const std::string unit = UserUnit(value);
    if (unit.empty()) return text;
    // "%" and units beginning with ':' follow the number directly; any other unit follows a blank,
    // as in "1000 Hz".
    if (unit == "%" || unit[0] == ':') return text + unit;
    return text + " " + unit;
}

std::string UserRangeText(const OperationValue& value) {
    if (value.choices) return ChoiceNames(value);
    // The ends are ordered by user value, so a decreasing mapping still reads low .. high.
    double a = StoredToUser(value, value.min), b = StoredToUser(value, value.max);
    int lo = value.min, hi = value.max;
    if (a > b) std::swap(lo, hi);
    return FormatUserValue(value, lo) + " .. " + FormatUserValue(value, hi);
}

bool ParseUserValue(const OperationValue& value, const std::string& text, double& user, std::string& why) {
    // Names are compared folded, so "Very Large" matches "very-large".
    for (const auto& [number, name] : Choices(value))
        if (Folded(name) == Folded(text)) {
            user = number;
            return true;
        }
    const char* begin = text.c_str();
    while (*begin == ' ') ++begin;
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(begin, &end);
    // A set errno catches a number out of range, and the finite check refuses "inf" and "nan".
    if (end == begin || errno || !std::isfinite(number)) {
        why = "'" + text + "' is not a number" +
              (value.choices ? " nor one of " + ChoiceNames(value) : std::string());
        return false;
    }
    // What follows the number, trimmed of blanks, is taken as the unit.
    std::string suffix = end;
    while (!suffix.empty() && suffix.front() == ' ') suffix.erase(0, 1);
    while (!suffix.empty() && suffix.back() == ' ') suffix.pop_back();
    const std::string unit = UserUnit(value);
    double factor = 1;
    auto is = [&](const char* u) { return !strcasecmp(suffix.c_str(), u); };
    // Matched case-insensitively: "+6dB" for a dB value gives 6.
    if (suffix.empty() || (!unit.empty() && is(unit.c_str()))) {
        // as given
    } else if (unit == "Hz" && is("kHz")) {
        // "2kHz" for a Hz value gives 2000; "250ms" for an s value gives 0.25.
        factor = 1000;
    } else if (unit == "s" && is("ms")) {
        factor = 0.001;
    } else if (unit == "ms" && is("s")) {
        factor = 1000;
    } else if (unit == "octave" && (is("octaves") || is("oct"))) {
        // as given
    } else {
        // Any other suffix is refused, naming the value and the unit it takes.
        why = "'" + text + "': " + std::string(value.name) +
              (unit.empty() ? " takes a plain number" : " is given in " + unit);
        return false;
    }
    // The range is not checked here; UserToStored does that.
    user = number * factor;
    return true;
}

}  // namespace korvi::engine
