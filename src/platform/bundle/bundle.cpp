#include "platform/bundle/bundle.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/Exception.h>
#include <Poco/SAX/InputSource.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace tavrel::platform::bundle {
namespace {

namespace fs = std::filesystem;

fs::path infoDictionaryPath(const std::string& path) { return fs::path(path) / "Contents" / "Info.plist"; }

Poco::XML::Node* nextElement(Poco::XML::Node* node) {
  while (node && node->nodeType() != Poco::XML::Node::ELEMENT_NODE) node = node->nextSibling();
  return node;
}

// The top-level dictionary: the first <dict> element below <plist>.
Poco::XML::Node* topDictionary(Poco::XML::Document& document) {
  Poco::XML::Element* root = document.documentElement();
  if (!root || root->nodeName() != "plist") return nullptr;
  Poco::XML::Node* dictionary = nextElement(root->firstChild());
  return dictionary && dictionary->nodeName() == "dict" ? dictionary : nullptr;
}

}  // namespace

bool isPackage(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return false;
  static constexpr std::array extensions{".app", ".bundle", ".framework", ".plugin"};
  const auto extension = fs::path(path).extension().string();
  for (const char* known : extensions) {
    if (extension == known) return true;
  }
  return fs::is_regular_file(infoDictionaryPath(path), error);
}

bool canOpen(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::optional<std::string> infoDictionaryValue(const std::string& path, const std::string& key) {
  if (!canOpen(path)) return std::nullopt;
  std::ifstream stream(infoDictionaryPath(path), std::ios::binary);
  if (!stream) return std::nullopt;
  try {
    Poco::XML::DOMParser parser;
    // A property list names an external DTD; it is never fetched.
    parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    Poco::XML::InputSource source(stream);
    Poco::AutoPtr<Poco::XML::Document> document = parser.parse(&source);
    Poco::XML::Node* dictionary = topDictionary(*document);
    if (!dictionary) return std::nullopt;
    for (auto* node = nextElement(dictionary->firstChild()); node; node = nextElement(node->nextSibling())) {
      if (node->nodeName() != "key" || node->innerText() != key) continue;
      Poco::XML::Node* value = nextElement(node->nextSibling());
      if (!value || value->nodeName() != "string") return std::nullopt;
      return value->innerText();
    }
  } catch (const Poco::Exception&) {
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tavrel::platform::bundle
