#pragma once

// Which structures make up each model's image, in order, with their offsets.
// The compiler packs them in this order and the image inspector reads them
// back from the same list.

#include <cstddef>
#include <vector>

#include "compiler/CanLayout.h"
#include "compiler/CanOpenLayout.h"
#include "compiler/DmxLayout.h"
#include "compiler/GeneralBlockLayout.h"
#include "compiler/KnxLayout.h"
#include "compiler/MBusLayout.h"
#include "compiler/ModbusLayout.h"
#include "shell/ModelCatalogue.h"

namespace tessera::compiler {

enum class ImagePartKind {
    ModbusTable,    // models 1, 1001, 3, 1003
    CanTable,       // model 5
    CanOpenTables,  // model 6: six tables back to back
    KnxTables,      // read table, then write table
    GeneralBlock,
    DmxValues,      // models 11, 1011, behind the general block
    MBusHeader,     // models 10, 1010, bank 1
    WMBusTable,     // models 10, 1010, bank 1
};

struct ImagePart {
    ImagePartKind kind;
    std::size_t offset;
    std::size_t size;
};

inline std::size_t image_part_size(ImagePartKind kind)
{
    switch (kind) {
    case ImagePartKind::ModbusTable: return kModbusTableSize;
    case ImagePartKind::CanTable: return kCanTableSize;
    case ImagePartKind::CanOpenTables: return kCanOpenTablesSize;
    case ImagePartKind::KnxTables: return kKnxTablesSize;
    case ImagePartKind::GeneralBlock: return kGeneralBlockSize;
    case ImagePartKind::DmxValues: return kDmxValuesSize;
    case ImagePartKind::MBusHeader: return kMBusHeaderSize;
    case ImagePartKind::WMBusTable: return kWMBusTableSize;
    }
    return 0;
}

// The parts of the model's image (bank 1 of the M-Bus models) one after the
// other without gaps; empty for the models that compile nothing and for
// unknown model numbers.
inline std::vector<ImagePart> image_parts(ModelType model)
{
    std::vector<ImagePartKind> kinds;
    using K = ImagePartKind;
    switch (base_model(model)) {
    case 1:
    case 3: kinds = {K::ModbusTable, K::KnxTables, K::GeneralBlock}; break;
    case 5: kinds = {K::CanTable, K::KnxTables, K::GeneralBlock}; break;
    case 6: kinds = {K::CanOpenTables, K::KnxTables, K::GeneralBlock}; break;
    case 10: kinds = {K::MBusHeader, K::WMBusTable, K::KnxTables}; break;
    case 11: kinds = {K::KnxTables, K::GeneralBlock, K::DmxValues}; break;
    case 14: kinds = {K::GeneralBlock}; break;
    case 2:
    case 4:
    case 12:
    case 13:
    case 15: kinds = {K::KnxTables, K::GeneralBlock}; break;
    default: break;
    }
    std::vector<ImagePart> parts;
    std::size_t offset = 0;
    for (const K kind : kinds) {
        parts.push_back({kind, offset, image_part_size(kind)});
        offset += image_part_size(kind);
    }
    return parts;
}

// The length of the model's image (bank 1 of the M-Bus models); 0 for the
// models that compile nothing.
inline std::size_t image_parts_length(ModelType model)
{
    std::size_t length = 0;
    for (const ImagePart& part : image_parts(model))
        length = part.offset + part.size;
    return length;
}

}  // namespace tessera::compiler
