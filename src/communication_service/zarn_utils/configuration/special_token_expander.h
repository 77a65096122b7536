#pragma once
// Replaces placeholder tokens in configured paths:
//   "{common_app_data}"  the shared support folder of all users ($TAVREL_SHARED_DIR)
//   "{user_app_data}"    the user's application-support folder ($XDG_DATA_HOME)
//   "{temp}"             $TEMP, or the system's temporary folder when it is not set
//   "{pid}"              the process id
//
//   zarn::SpecialTokenExpander expander;
//   std::string log = expander.ExpandTokens("{user_app_data}/ZARN.com/Tavrel/Logs/{pid}.log");
//
// Tokens are replaced in ascending byte order of their names, so a replacement that contains a
// token sorting later is expanded in turn.

#include <map>
#include <string>

namespace zarn {

class SpecialTokenExpander {
public:
  SpecialTokenExpander();

  std::string ExpandTokens(const std::string& text) const;
  // Registers or replaces a token.
  void AddToken(const std::string& token, const std::string& replacement);
  bool CanExpand(const std::string& token) const { return tokens_.contains(token); }

private:
  std::map<std::string, std::string> tokens_;
};

}  // namespace zarn
