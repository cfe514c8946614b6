// The helper's judgement of a request against what the card itself reports through NVML, and the
// one NVML write that carries an accepted request out. Nothing here trusts the caller: the card is
// looked up by bus id among the cards NVML lists, and every value must lie in the card's own range.
#pragma once

#include "driver/nvml/NvmlLibrary.h"
#include "helper/Request.h"

#include <string>

namespace helper {

struct Verdict
{
    const char* error = nullptr; // the interface's error name; nullptr: carry the request out
    std::string why;             // for the error reply and the log
    nvmlDevice_t device = nullptr;
    bool Ok() const { return error == nullptr; }
};

class RequestCheck
{
public:
    // `nvml` is opened and initialised by the caller (or not: then every request is refused).
    explicit RequestCheck(const nvml::Library& nvml) : m_nvml(nvml) {}

    Verdict Check(const Request& request) const;
    // The write of an accepted request: NVML's result.
    nvmlReturn_t Carry(const Request& request, nvmlDevice_t device) const;

private:
    nvmlDevice_t FindCard(const std::string& busId) const;
    Verdict CheckOffset(const Request& request, nvmlDevice_t device) const;
    Verdict CheckFan(const Request& request, nvmlDevice_t device) const;
    Verdict CheckPower(const Request& request, nvmlDevice_t device) const;

    const nvml::Library& m_nvml;
};

} // namespace helper
