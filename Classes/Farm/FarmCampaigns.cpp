#include "Farm/FarmCampaigns.h"

namespace {
FarmCampaigns& installed() {
  static FarmCampaigns c;
  return c;
}
}  // namespace

void setFarmCampaigns(FarmCampaigns campaigns) { installed() = std::move(campaigns); }

void setFarmInvitationCampaign(std::function<bool(fnd::Date* outEnd, fnd::Date* outStart)> answer) {
  installed().isValidInvitationCampaign = std::move(answer);
}

int farmValidSeriesOfLimitedDecoRoulette(fnd::Date* outEnd, fnd::Date* outStart) {
  const auto& f = installed().validSeriesOfLimitedDecoRoulette;
  return f ? f(outEnd, outStart) : kNoDecoRouletteSeries;
}

bool farmIsUpdatedLimitedDecoRoulette() {
  const auto& f = installed().isUpdatedLimitedDecoRoulette;
  return f && f();
}

bool farmIsValidInvitationCampaign(fnd::Date* outEnd, fnd::Date* outStart) {
  const auto& f = installed().isValidInvitationCampaign;
  return f && f(outEnd, outStart);
}

void farmRefreshLimitedEvent() {
  if (const auto& f = installed().refreshLimitedEvent) f();
}
