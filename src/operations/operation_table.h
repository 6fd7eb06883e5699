// The table of every operation the program offers: one entry each, with its
// kernel, settings model, korvi-batch name and the values of its preset record.
// Adding an operation means adding its files and one entry here.
#pragma once
#include <string>
#include <vector>

#include "engine/operation.h"

namespace korvi::operations {

// Every operation, in menu order; hidden entries last.
const std::vector<engine::Operation>& ProgramOperations();

// By korvi-batch name, or nullptr.
const engine::Operation* FindProgramOperation(const std::string& name);

// Makes every entry known to the run engine (idempotent); call once at start.
void RegisterProgramOperations();

}  // namespace korvi::operations
