// -*-c++-*-

/*!
  \file run_trainer.h
  \brief The whole life of a trainer program in one call.
*/

#ifndef VESK_TRAINER_RUN_TRAINER_H
#define VESK_TRAINER_RUN_TRAINER_H

namespace vesk {

class TrainerAgent;

/*!
  \brief runs a trainer as a program does: installs the handlers of
  SIGINT, SIGTERM and SIGHUP, builds the client, lets the agent parse the
  command line and runs the client loop.

  A signal ends the loop at once: "Killed. Exiting trainer..." on the
  standard error stream, then the agent's finalize().

  \return the program's exit status: 0 once the server accepted the
  trainer and the loop has ended (at the game's end, on a silent server or
  after doBye()), 1 after --help, a signal, or handlers that could not be
  installed, 2 when the server never accepted the trainer (refused, no
  reply, no connection; the reason was written on the standard error
  stream).

  Typical use, the whole main() of a trainer program:

      int main( int argc, char ** argv )
      {
          static MyTrainer trainer;
          return vesk::runTrainer( trainer, argc, argv );
      }
*/
int runTrainer( TrainerAgent & agent, const int argc, const char * const * argv );

} // namespace vesk

#endif
