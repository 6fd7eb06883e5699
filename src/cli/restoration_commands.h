// korvi-batch's make-waves command: test signals from the restoration tools.
#pragma once

namespace korvi::cli {

// korvi-batch make-waves [--freq F] [--length SECONDS] [--amp DB]
//     [--shape sine|square|noise] [--sweep STOP] OUT
int CmdMakeWaves(int argc, char** argv);

}  // namespace korvi::cli
