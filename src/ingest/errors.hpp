// The failures of reading a model file. One family, so a caller can catch every
// model-reading failure at once and still tell them apart.
#pragma once

#include <stdexcept>
#include <string>

namespace quembra::ingest {

class IngestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The model file does not exist (or is not a regular file).
class ModelFileNotFound : public IngestError {
 public:
  using IngestError::IngestError;
};

// The file exists but cannot be read as a whole model: empty, not STEP, cut short,
// damaged, or beyond what can be read safely. Nothing partial is ever returned.
class IfcFileError : public IngestError {
 public:
  using IngestError::IngestError;
};

// The model cannot be placed on the earth: no north, no location, or an ambiguous one.
class GeoreferencingError : public IngestError {
 public:
  using IngestError::IngestError;
};

// The file is not the add-on's model file, not of the version read here, or cut short.
class NativeModelError : public IngestError {
 public:
  using IngestError::IngestError;
};

}  // namespace quembra::ingest
