#pragma once
// The calculation object's own NorFor Plan component: ComXmlClient behind the
// operations the object uses (TFoderstatComponent). The data module's factory
// (TFoderstatNFSources::NewComponent) returns one of these, made with the
// component settings of the program.

#include "norfor/FoderstatNF.h"
#include "norforplan/ComXmlClient.h"

#include <memory>

std::unique_ptr<TFoderstatComponent> NewComXmlClientComponent(const norforplan::ComponentSettings &settings);
// The same over a client the caller made (the data module's NewClient).
std::unique_ptr<TFoderstatComponent> NewComXmlClientComponent(std::unique_ptr<norforplan::ComXmlClient> client);
