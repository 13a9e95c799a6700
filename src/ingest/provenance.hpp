// The counts and facts a scene records about how it was built. They travel into
// every results header, in the order they were recorded.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quembra::ingest {

class ProvenanceValue;

// An ordered mapping: keys stay in the order they were recorded.
using Provenance = std::vector<std::pair<std::string, ProvenanceValue>>;

class ProvenanceValue {
 public:
  using None = std::monostate;
  using Variant = std::variant<None, bool, std::int64_t, double, std::string, std::vector<std::string>, Provenance>;

  ProvenanceValue() = default;
  ProvenanceValue(bool value) : value_(value) {}
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool>) ProvenanceValue(Integer value) : value_(static_cast<std::int64_t>(value)) {}
  ProvenanceValue(double value) : value_(value) {}
  ProvenanceValue(std::string value) : value_(std::move(value)) {}
  ProvenanceValue(const char* value) : value_(std::string(value)) {}
  ProvenanceValue(std::vector<std::string> value) : value_(std::move(value)) {}
  ProvenanceValue(Provenance value) : value_(std::move(value)) {}

  const Variant& value() const { return value_; }
  template <class T>
  bool holds() const {
    return std::holds_alternative<T>(value_);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(value_);
  }

  friend bool operator==(const ProvenanceValue&, const ProvenanceValue&) = default;

 private:
  Variant value_;
};

// The value recorded under `key`, or nullptr.
const ProvenanceValue* find(const Provenance& provenance, std::string_view key);

// The keys in their recorded order.
std::vector<std::string> keys_of(const Provenance& provenance);

}  // namespace quembra::ingest
