#pragma once
// What the tests of korvep-pack and korvep-dump share: running a built tool in a folder, writing
// a vector source through GDAL, and reading map data files back by the program's readers.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gis/gis_common.h"
#include "gis/program_reader.h"
#include "support/test_run.h"

namespace korvep::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `tool` with `arguments` (shell words) in `folder`.
inline ToolRun RunTool(const char* tool, const std::string& arguments, const TempFolder& folder) {
  std::string command = "cd '" + folder.path().string() + "' && '" + tool + "' " + arguments +
                        " > tool-out.txt 2> tool-err.txt";
  int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("tool-out.txt"),
              folder.Read("tool-err.txt")};
  std::filesystem::remove(folder.path() / "tool-out.txt");
  std::filesystem::remove(folder.path() / "tool-err.txt");
  return run;
}

inline ToolRun Pack(const std::string& arguments, const TempFolder& folder) {
  return RunTool(KORVEP_PACK, arguments, folder);
}
inline ToolRun Dump(const std::string& arguments, const TempFolder& folder) {
  return RunTool(KORVEP_DUMP, arguments, folder);
}

struct SourceField {
  std::string name;
  OGRFieldType type;
};

struct SourceFeature {
  std::string wkt;                  // "" for a null geometry
  std::vector<std::string> values;  // one per field; "" leaves the field null
};

struct SourceLayer {
  std::string name;
  int epsg = 4326;  // 0: no CRS
  OGRwkbGeometryType type = wkbUnknown;
  std::vector<SourceField> fields;
  std::vector<SourceFeature> features;
};

// The code fields most sources of the tests have.
inline std::vector<SourceField> CodeFields() {
  return {{"first", OFTInteger}, {"second", OFTInteger}};
}

// Writes the layers into a new dataset of `driver` at `path`.
inline void WriteSource(const std::filesystem::path& path, const char* driver,
                        const std::vector<SourceLayer>& layers) {
  gis::InitGdal();
  GDALDriver* writer = GetGDALDriverManager()->GetDriverByName(driver);
  ASSERT_NE(writer, nullptr) << driver;
  std::unique_ptr<GDALDataset> dataset(
      writer->Create(path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_NE(dataset, nullptr) << path << ": " << CPLGetLastErrorMsg();
  for (const SourceLayer& source : layers) {
    std::unique_ptr<OGRSpatialReference> srs;
    if (source.epsg != 0) {
      srs = std::make_unique<OGRSpatialReference>();
      srs->importFromEPSG(source.epsg);
      srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
    CPLStringList options;
    if (std::string(driver) == "FlatGeobuf") options.SetNameValue("SPATIAL_INDEX", "NO");
    OGRLayer* layer =
        dataset->CreateLayer(source.name.c_str(), srs.get(), source.type, options.List());
    ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
    for (const SourceField& field : source.fields) {
      OGRFieldDefn definition(field.name.c_str(), field.type);
      ASSERT_EQ(layer->CreateField(&definition), OGRERR_NONE);
    }
    for (const SourceFeature& feature : source.features) {
      OGRFeature out(layer->GetLayerDefn());
      for (std::size_t i = 0; i < feature.values.size(); ++i) {
        if (!feature.values[i].empty()) {
          out.SetField(static_cast<int>(i), feature.values[i].c_str());
        }
      }
      if (!feature.wkt.empty()) {
        OGRGeometry* geometry = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkt(feature.wkt.c_str(), nullptr, &geometry),
                  OGRERR_NONE)
            << feature.wkt;
        out.SetGeometryDirectly(geometry);
      }
      ASSERT_EQ(layer->CreateFeature(&out), OGRERR_NONE) << CPLGetLastErrorMsg();
    }
  }
}

// A feature as the program's readers see it: code, mark, points (lat, lon pairs).
struct ReadBack {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t mark = 0;
  std::vector<std::pair<float, float>> points;
  std::int64_t record = 0;
  bool operator==(const ReadBack& other) const {
    return first == other.first && second == other.second && mark == other.mark &&
           points == other.points;
  }
};

inline std::ostream& operator<<(std::ostream& out, const ReadBack& feature) {
  out << "{" << feature.first << " " << feature.second << " mark " << feature.mark << ":";
  for (const auto& [lat, lon] : feature.points) out << " " << lat << "," << lon;
  return out << "}";
}

inline std::vector<ReadBack> ReadFile(const std::filesystem::path& file, gis::DataFile kind) {
  std::vector<ReadBack> features;
  std::string report = gis::ReadFeatures(file, kind, [&](const gis::FeatureRead& feature) {
    ReadBack back{feature.firstNumber, feature.secondNumber, feature.markFlag, {}, feature.record};
    for (std::size_t i = 0; i < feature.latitudes.size(); ++i) {
      back.points.emplace_back(feature.latitudes[i], feature.longitudes[i]);
    }
    features.push_back(back);
  });
  EXPECT_EQ(report, "") << file;
  return features;
}

// The entries of an index file, read through the program's readers; none when it is broken.
inline std::vector<gis::IndexRecord> ReadIndexOf(const std::filesystem::path& file) {
  std::vector<gis::IndexRecord> entries;
  EXPECT_EQ(gis::ReadIndex(file, entries), "");
  return entries;
}

}  // namespace korvep::testing
