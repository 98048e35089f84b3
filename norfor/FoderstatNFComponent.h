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

class TNorForData;

// What the object takes from the NorFor data module: its herd feedstuff list,
// FRC, OFC and animal parameter lists, login, error cleaner and a client made
// with the module's settings.
TFoderstatNFSources FoderstatNFSourcesOf(TNorForData &data);
// The installed sources (SetFoderstatNFSources); without them those of the data
// module that exists (NorForData); empty when there is neither.
TFoderstatNFSources DefaultFoderstatNFSources();
