#pragma once
// The calculation object's own NorFor Plan component: ComXmlClient behind the
// operations the object uses (TFoderstatComponent). The data module's factory
// (TFoderstatNFSources::NewComponent) returns one of these, made with the
// component settings of the program.

#include "norfor/FoderstatNF.h"
#include "norforplan/ComXmlClient.h"

#include <memory>

std::unique_ptr<TFoderstatComponent> NewComXmlClientComponent(const norforplan::ComponentSettings &settings);
