/**
 * One simulator on COM1 and the configurator's window connected to it, with
 * page `page` in front: the fixture of a GUI test class.
 */
final class GuiSession implements AutoCloseable {
  final Sim sim;
  final GuiApp g;

  GuiSession(String page, String... simOptions) throws Exception {
    sim = new Sim(1, simOptions);
    GuiApp app = null;
    try {
      app = GuiApp.connected(konfig.Connection.Model.K200);
      app.page(page);
    } catch (Exception | Error e) {
      sim.close();
      throw e;
    }
    g = app;
  }

  /** Closes the window (Exit, the watchdog's check), then the simulator. */
  @Override
  public void close() throws Exception {
    try {
      g.close();
    } finally {
      sim.close();
    }
  }
}
