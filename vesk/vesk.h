// -*-c++-*-

/*!
  \file vesk.h
  \brief Every public header of the library, area by area from the lowest
  floor up: one include for a program that wants all of it.  The build
  checks that it names each of them.
*/

#ifndef VESK_VESK_H
#define VESK_VESK_H

#include <vesk/common/types.h>

#include <vesk/launch/launcher.h>
#include <vesk/launch/port_lease.h>
#include <vesk/launch/process_table.h>
#include <vesk/launch/server_ready.h>

#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>

#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/conf_file_parser.h>
#include <vesk/param/option_table.h>
#include <vesk/param/param_map.h>
#include <vesk/param/rcss_param_parser.h>

#include <vesk/compress/gzcompressor.h>

#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/simparam/util.h>

#include <vesk/world/game_mode.h>
#include <vesk/world/global_object.h>
#include <vesk/world/global_visual_sensor.h>
#include <vesk/world/global_world_model.h>

#include <vesk/client/basic_client.h>
#include <vesk/client/soccer_agent.h>
#include <vesk/client/udp_socket.h>

#include <vesk/trainer/run_trainer.h>
#include <vesk/trainer/trainer_agent.h>
#include <vesk/trainer/trainer_command.h>
#include <vesk/trainer/trainer_config.h>

#include <vesk/player/body_sensor.h>
#include <vesk/player/full_state.h>
#include <vesk/player/message_scanner.h>
#include <vesk/player/player_client.h>
#include <vesk/player/player_command.h>

#include <vesk/results/episode_record.h>
#include <vesk/results/results_format.h>
#include <vesk/results/results_merge.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>
#include <vesk/results/trajectory.h>
#include <vesk/results/trajectory_file.h>
#include <vesk/results/trajectory_reader.h>

#include <vesk/report/breakdown.h>
#include <vesk/report/episode_page.h>
#include <vesk/report/episode_progress.h>
#include <vesk/report/episode_summary.h>
#include <vesk/report/episode_svg.h>

#include <vesk/episode/drill.h>
#include <vesk/episode/episode_options.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/episode/episode_trajectory.h>
#include <vesk/episode/episode_view.h>
#include <vesk/episode/outcomes.h>

#include <vesk/env/player_view.h>
#include <vesk/env/soccer_env.h>

#endif
