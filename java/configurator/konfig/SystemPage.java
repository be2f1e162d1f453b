package konfig;

import java.awt.GridBagLayout;
import javax.swing.BorderFactory;
import javax.swing.JComponent;
import javax.swing.JPanel;

/**
 * The telephone system itself: its identity, the number of extensions the
 * configurator works with, firmware and music on hold, factory reset and
 * saving the settings.
 */
final class SystemPage extends Page {
  SystemPage(Context ctx) {
    super(ctx, "system");
  }

  /** Who the device is (Ident): read only. */
  private static final class Identity extends Group {
    final String[] fields = new String[6];
    final TextValue[] shown = new TextValue[6];

    Identity() {
      super("system.identity");
      String[] names = {"type", "subtype", "lastUpdate", "version", "date", "updateFile"};
      for (int i = 0; i < 6; i++) {
        shown[i] = add(TextValue.text("system." + names[i], 24, 260));
        shown[i].field().setEditable(false);
      }
    }

    @Override
    protected int read(Device d) {
      return d.Ident(fields);
    }

    @Override
    protected boolean readOk(int rc) {
      return rc == 0;
    }

    @Override
    protected String failure(int rc) {
      return rc == -2 ? Texts.get("system.identUnreadable") : super.failure(rc);
    }

    @Override
    protected void show() {
      for (int i = 0; i < 6; i++) shown[i].loaded(fields[i]);
    }

    @Override
    protected boolean writable() {
      return false;
    }
  }

  /** How many extensions the configurator works with (2 or 4), kept in the value store. */
  private final class Extensions extends Group {
    final ChoiceValue count = add(new ChoiceValue("system.extensions", "system.extensions.", 2, 4));
    int chosen;

    Extensions() {
      super("system.extensionsGroup");
    }

    @Override
    protected int read(Device d) {
      return 0;  // the number is known since connecting
    }

    @Override
    protected void show() {
      count.loaded(ctx.extensions());
    }

    @Override
    protected void collect() {
      chosen = count.shown();
    }

    @Override
    protected int write(Device d) {
      int rc = d.SetAnzahlNebenstellen(chosen, 0);
      if (rc == 0) d.SpeichereNbInt(true, Connection.SECTION, "Nebenstellen", chosen);
      return rc;
    }

    @Override
    protected void afterWrite() {
      ctx.setExtensions(chosen);
    }
  }

  @Override
  protected JComponent content() {
    Identity id = group(new Identity());
    Extensions ext = group(new Extensions());
    JPanel p = new JPanel(new GridBagLayout());
    p.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    Form f = new Form(p);
    f.heading("system.identity");
    String[] keys = {"system.type", "system.subtype", "system.lastUpdate", "system.version",
                     "system.date", "system.updateFile"};
    for (int i = 0; i < 6; i++) f.row(keys[i], id.shown[i].widget());
    f.heading("system.extensionsGroup");
    f.row("system.extensions", ext.count.widget());
    return p;
  }
}
