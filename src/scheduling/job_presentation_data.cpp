#include "scheduling/job_presentation_data.h"

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<scheduling::JobType>::toValueName(const scheduling::JobType& type) {
  using scheduling::JobType;
  switch (type) {
    case JobType::LegacyProductSync:
      return "LegacyProductSync";
    case JobType::GameActivation:
      return "GameActivation";
    case JobType::ExtrasDownload:
      return "ExtrasDownload";
    case JobType::ProductInstall:
      return "ProductInstall";
    case JobType::ProductUpdate:
      return "ProductUpdate";
    case JobType::CloudSavesBackup:
      return "CloudSavesBackup";
  }
  throwUnrecognisedConversion("JobType", type);
}

}  // namespace tavrel::fundamentals::enum_traits
