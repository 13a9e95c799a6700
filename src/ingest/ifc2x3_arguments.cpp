/*
 * Compares the argument count of each scanned instance with a built-in table and refuses the file
 * on a mismatch. The table is keyed by upper-case class name. The check walks the scan in order,
 * remembers the first instance that differs, counts the others, and throws a single error after
 * the walk; with no mismatch it returns without effect.
 */
#include "ingest/ifc2x3_arguments.hpp"

#include <cctype>
#include <string_view>
#include <unordered_map>

#include "ingest/errors.hpp"
#include "core/text.hpp"

namespace quembra::ingest {

namespace {

// The name is a view of a string literal in the table, so copies of a row stay valid for the whole
// run.
struct Arity {
  std::string_view name;  // as the schema spells it
  std::size_t arguments;
};

// IFC2X3 attribute counts of the spatial structure, the products the studies
// select or cast shadows with, their relations and the geometry of their bodies.
// Where IFC4 added attributes (the building elements' PredefinedType, the window
// and door operation types) the IFC2X3 count is the smaller one.
const std::unordered_map<std::string, Arity>& ifc2x3_arities() {
  // Filled on the first call and shared by later ones; the language runs this initialisation once
  // even when threads arrive together.
  static const std::unordered_map<std::string, Arity> table = [] {
    const Arity rows[] = {
        {"IfcProject", 9},
        {"IfcSite", 14},
        {"IfcBuilding", 12},
        {"IfcBuildingStorey", 10},
        {"IfcSpace", 11},
        {"IfcWall", 8},
        {"IfcWallStandardCase", 8},
        {"IfcSlab", 9},
        {"IfcRoof", 9},
        {"IfcColumn", 8},
        {"IfcBeam", 8},
        {"IfcRailing", 9},
        {"IfcCurtainWall", 8},
        {"IfcBuildingElementProxy", 9},
        {"IfcPlate", 8},
        {"IfcMember", 8},
        {"IfcWindow", 10},
        {"IfcDoor", 10},
        {"IfcOpeningElement", 8},
        {"IfcCovering", 9},
        {"IfcStair", 9},
        {"IfcStairFlight", 12},
        {"IfcRamp", 9},
        {"IfcRampFlight", 8},
        {"IfcFooting", 9},
        {"IfcFurnishingElement", 8},
        {"IfcRelVoidsElement", 6},
        {"IfcRelFillsElement", 6},
        {"IfcRelAggregates", 6},
        {"IfcRelContainedInSpatialStructure", 6},
        {"IfcRelSpaceBoundary", 9},
        {"IfcPresentationLayerAssignment", 4},
        {"IfcGeometricRepresentationContext", 6},
        {"IfcGeometricRepresentationSubContext", 10},
        {"IfcProductDefinitionShape", 3},
        {"IfcShapeRepresentation", 4},
        {"IfcLocalPlacement", 2},
        {"IfcAxis2Placement2D", 2},
        {"IfcAxis2Placement3D", 3},
        {"IfcCartesianPoint", 1},
        {"IfcDirection", 1},
        {"IfcVector", 2},
        {"IfcMappedItem", 2},
        {"IfcRepresentationMap", 2},
        {"IfcCartesianTransformationOperator3D", 5},
        {"IfcCartesianTransformationOperator3DnonUniform", 7},
        {"IfcExtrudedAreaSolid", 4},
        {"IfcRevolvedAreaSolid", 4},
        {"IfcSweptDiskSolid", 5},
        {"IfcRectangleProfileDef", 5},
        {"IfcCircleProfileDef", 4},
        {"IfcArbitraryClosedProfileDef", 3},
        {"IfcArbitraryProfileDefWithVoids", 4},
        {"IfcFacetedBrep", 1},
        {"IfcFacetedBrepWithVoids", 2},
        {"IfcClosedShell", 1},
        {"IfcOpenShell", 1},
        {"IfcConnectedFaceSet", 1},
        {"IfcShellBasedSurfaceModel", 1},
        {"IfcFaceBasedSurfaceModel", 1},
        {"IfcFace", 1},
        {"IfcFaceBound", 2},
        {"IfcFaceOuterBound", 2},
        {"IfcPolyLoop", 1},
        {"IfcPolyline", 1},
        {"IfcLine", 2},
        {"IfcCircle", 2},
        {"IfcEllipse", 3},
        {"IfcTrimmedCurve", 5},
        {"IfcCompositeCurve", 2},
        {"IfcCompositeCurveSegment", 3},
        {"IfcPlane", 1},
        {"IfcHalfSpaceSolid", 2},
        {"IfcPolygonalBoundedHalfSpace", 4},
        {"IfcBooleanResult", 3},
        {"IfcBooleanClippingResult", 3},
    };
    std::unordered_map<std::string, Arity> by_step_name;
    for (const Arity& row : rows) {
      // The key is upper-cased to meet the spelling of STEP keywords, while the row keeps the
      // schema's spelling for the error message: IFCWALL finds IfcWall with 8.
      by_step_name.emplace(core::ascii_upper(row.name), row);
    }
    return by_step_name;
  }();
  return table;
}

}  // namespace

// The scan's schema is not looked at here, so the caller must pass IFC2X3 scans only: IFC4 gives
// IfcWall a ninth attribute, and such a wall would be refused against the 8 held here.
void check_ifc2x3_arguments(const StepScan& scan, const std::string& shown) {
  const auto& table = ifc2x3_arities();
  const StepInstance* first = nullptr;
  const Arity* expected = nullptr;
  std::size_t more = 0;
  for (const StepInstance& instance : scan.instances) {
    const auto row = table.find(std::string(instance.type));
    if (row == table.end() || row->second.arguments == instance.arguments) continue;
    if (first == nullptr) {
      // These point into the scan and the static table, which both outlast the building of the
      // message, so nothing is copied.
      first = &instance;
      expected = &row->second;
    } else {
      // The walk goes on after the first mismatch only to count: three wrong instances are
      // reported as the first and 2 more.
      ++more;
    }
  }
  if (first == nullptr) return;
  // A wall written with 7 arguments gives "Wrong parameter count for entity IfcWall, expecting 8,
  // having 7". The count in brackets is added only when more than one instance is wrong.
  throw IfcFileError(shown + " cannot be read whole: #" + std::to_string(first->id) + " (line " +
                     std::to_string(first->line) + "): Wrong parameter count for entity " +
                     std::string(expected->name) + ", expecting " + std::to_string(expected->arguments) + ", having " +
                     std::to_string(first->arguments) + (more > 0 ? " (and " + std::to_string(more) + " more)" : "") +
                     ". The file is damaged; export the model again.");
}

}  // namespace quembra::ingest
