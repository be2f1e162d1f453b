import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.ByteBuffer;
import java.nio.channels.Channels;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/** The simulated telephone system on COMn of the private world, driven through its control socket. */
final class Sim implements AutoCloseable {
  private final Process process;
  private final SocketChannel control;
  private final BufferedReader answers;

  /** Starts nbsim on COM`com` with the given extra options and waits until it listens. */
  Sim(int com, String... options) throws IOException {
    this(World.root().resolve("dev/COM" + com), java.util.Map.of(), options);
  }

  /** As above, with extra environment variables (NBCAPI_TIME_SCALE=1 for real time). */
  Sim(int com, java.util.Map<String, String> env, String... options) throws IOException {
    this(World.root().resolve("dev/COM" + com), env, options);
  }

  /** Starts nbsim with its pseudo-terminal's link at `pty`. */
  Sim(Path pty, String... options) throws IOException {
    this(pty, java.util.Map.of(), options);
  }

  private Sim(Path pty, java.util.Map<String, String> env, String... options) throws IOException {
    Path world = World.root();
    Path socket = world.resolve("sim-" + pty.getFileName() + ".sock");
    Files.deleteIfExists(socket);
    List<String> cmd = new ArrayList<>();
    cmd.add(System.getenv("NBSIM_PATH"));
    cmd.add("--pty");
    cmd.add(pty.toString());
    cmd.add("--control");
    cmd.add(socket.toString());
    cmd.addAll(List.of(options));
    ProcessBuilder pb = new ProcessBuilder(cmd).redirectError(ProcessBuilder.Redirect.INHERIT);
    pb.environment().putAll(env);
    process = pb.start();
    BufferedReader out =
        new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
    String line = out.readLine();
    if (line == null || !line.startsWith("ready ")) {
      process.destroyForcibly();
      throw new IOException("nbsim did not start: " + line);
    }
    control = SocketChannel.open(StandardProtocolFamily.UNIX);
    control.connect(UnixDomainSocketAddress.of(socket));
    answers = new BufferedReader(Channels.newReader(control, StandardCharsets.UTF_8));
  }

  /** Sends one control command and returns its one-line answer. */
  String cmd(String command) throws IOException {
    control.write(ByteBuffer.wrap((command + "\n").getBytes(StandardCharsets.UTF_8)));
    String answer = answers.readLine();
    if (answer == null) throw new IOException("nbsim closed its control socket");
    return answer;
  }

  /** Sends a command that must answer "ok". */
  void ok(String command) throws IOException {
    String answer = cmd(command);
    if (!answer.equals("ok")) throw new IOException(command + ": " + answer);
  }

  Object state() throws IOException {
    return Json.parse(cmd("state"));
  }

  long counter(String name) throws IOException {
    return Json.num(state(), "counters", name);
  }

  /** The payloads the device received (address, code, data) as lower-case hex, oldest first. */
  List<String> received() throws IOException {
    List<String> r = new ArrayList<>();
    for (Object o : Json.list(state(), "received")) r.add(((String) o).replace(" ", "").toLowerCase());
    return r;
  }

  /** The device's external diversions as "kind msn target", sorted. */
  List<String> externalDiversions() throws IOException {
    List<String> r = new ArrayList<>();
    for (Object o : Json.list(state(), "records", "externaldiversion")) {
      java.util.Map<?, ?> m = (java.util.Map<?, ?>) o;
      r.add(m.get("Kind") + " " + m.get("ExtServedNumber") + " " + m.get("ExtDivertNumber"));
    }
    r.sort(null);
    return r;
  }

  /** The device's record by its nbctl name. */
  Object record(String name) throws IOException {
    return Json.at(state(), "records", name);
  }

  @Override
  public void close() throws IOException {
    try {
      cmd("quit");
    } catch (IOException e) {
      // already gone
    }
    control.close();
    try {
      if (!process.waitFor(5, TimeUnit.SECONDS)) process.destroyForcibly().waitFor();
    } catch (InterruptedException e) {
      process.destroyForcibly();
      Thread.currentThread().interrupt();
    }
  }
}
