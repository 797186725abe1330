#pragma once
// The snapshot collector: runs a contract's code or an on-chain view's code once through the
// interpreter with a step hook of its own, and records a snapshot after each located real
// instruction, at the start of the chosen body of each located block, after braced blocks of
// unrecorded instructions, plus an initial and a final one. The run is produced on demand:
// each snapshot, and the interpretation needed to reach it, is computed when first asked for.

#include <memory>

#include "tarvek/debugger/core/records.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::debugger::core {

// The recorded run as a tape, first snapshot current; the step budget is the environment's. A
// run whose recording passes `recordingLimit` bytes fails at the step that passes it. The code
// of the argument and of the storage (their lambdas) stands in their own sources (valueSource).
Tape<SnapshotP> collectContractSnapshots(const MichelsonSource& source, std::shared_ptr<const michelson::typed::Contract> contract,
                                         const michelson::typed::EntrypointCallT& epc, michelson::typed::ValueP argument,
                                         michelson::typed::ValueP storage, std::shared_ptr<const michelson::ContractEnv> env,
                                         std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit);
Tape<SnapshotP> collectViewSnapshots(const MichelsonSource& source, std::shared_ptr<const michelson::typed::View> view,
                                     michelson::typed::ValueP argument, michelson::typed::ValueP storage,
                                     std::shared_ptr<const michelson::ContractEnv> env,
                                     std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit);
// The run of some code on a stack with a root frame of the given name.
Tape<SnapshotP> collectCodeSnapshots(const MichelsonSource& source, michelson::typed::InstrP code, SomeStack initial,
                                     std::string rootFrame, std::shared_ptr<const michelson::ContractEnv> env,
                                     std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit);

// The same runs with every snapshot built and held as the run goes: what a recorded run's
// rebuilt snapshots are checked against.
Tape<SnapshotP> collectCodeSnapshotsEagerly(const MichelsonSource& source, michelson::typed::InstrP code, SomeStack initial,
                                            std::string rootFrame, std::shared_ptr<const michelson::ContractEnv> env,
                                            std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit);
Tape<SnapshotP> collectContractSnapshotsEagerly(const MichelsonSource& source, std::shared_ptr<const michelson::typed::Contract> contract,
                                                const michelson::typed::EntrypointCallT& epc, michelson::typed::ValueP argument,
                                                michelson::typed::ValueP storage, std::shared_ptr<const michelson::ContractEnv> env);
Tape<SnapshotP> collectViewSnapshotsEagerly(const MichelsonSource& source, std::shared_ptr<const michelson::typed::View> view,
                                            michelson::typed::ValueP argument, michelson::typed::ValueP storage,
                                            std::shared_ptr<const michelson::ContractEnv> env);

// Whether a node is a location that holds an instruction of its own, past the wrappers that are
// no instruction: not a braced block, a `{}` or another location. A stop can stand there.
bool isLocatedInstruction(const michelson::typed::Instr& i);

// The block name a block instruction gets for its input stack.
NamedInstr blockName(const michelson::typed::Instr& i, const SomeStack& input);

}  // namespace tarvek::debugger::core
